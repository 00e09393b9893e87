// The system-call counts of bench_support.h.  The locks are counted by standing in
// for the C library's fcntl (this definition in the executable comes before the C
// library's for every shared library the benchmark loads) and passing each call on to
// the kernel unchanged.  <fcntl.h> stays out of this file, so that no header renames
// the definition.
#include "bench_support.h"

#include <stdarg.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>

namespace {
std::atomic<long> fcntlCalls{0};
}

extern "C" __attribute__((visibility("default"))) int fcntl(int fd, int cmd, ...)
{
    va_list args;
    va_start(args, cmd);
    void* arg = va_arg(args, void*);
    va_end(args);
    ++fcntlCalls;
    return int(syscall(SYS_fcntl, fd, cmd, arg));
}

namespace bench {

Calls CallsSoFar()
{
    Calls c;
    std::ifstream in("/proc/self/io");
    std::string key;
    long value;
    while (in >> key >> value) {
        if (key == "syscr:") c.reads = value;
        if (key == "syscw:") c.writes = value;
    }
    c.fcntls = fcntlCalls.load();
    return c;
}

}  // namespace bench
