// Leak reports that belong to the system's libraries, not to the layer: Qt's font
// database hands fontconfig patterns to caches that live until the process ends.
// LeakSanitizer asks the program for these through this hook.

extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
