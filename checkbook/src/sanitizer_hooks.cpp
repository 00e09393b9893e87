// Built into the program only in the sanitizer tree: the leak checker's report at exit
// must name the program's own leaks, not the caches that the system's font and
// message-bus libraries keep until the process ends.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
