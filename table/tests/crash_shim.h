// Stopping a process right after its N-th file-changing system call, as a kill would
// stop it: the test binary defines the C library's rename, link, unlink, truncate,
// allocate, sync and write calls itself, so every call the engine makes (through
// the OS layer or directly) comes here first, is made, counted while the shim is armed,
// and the N-th one is followed by SIGKILL.  Writes to anything but a regular file (the
// test's pipes, the terminal) pass uncounted.  Include this header in one test only.
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>

namespace crashshim {

inline std::atomic<long> killAfter{0};  // 0: disarmed
inline std::atomic<long> calls{0};

// Counts from now on; the process is killed right after call `n` (n >= 1).
inline void Arm(long n)
{
    calls = 0;
    killAfter = n;
}
inline void Disarm()
{
    killAfter = 0;
}

inline void Count()
{
    const long limit = killAfter.load();
    if (limit > 0 && ++calls >= limit) ::kill(::getpid(), SIGKILL);
}

inline bool RegularFile(int fd)
{
    struct stat st {};
    return killAfter.load() > 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

template <typename F>
F Real(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace crashshim

// The real call, then the count; the result and errno are the real call's.
#define CRASH_SHIM_CALL(type, name, args, counted)         \
    static const auto real = crashshim::Real<type>(#name); \
    const auto result = real args;                         \
    const int saved = errno;                               \
    if (counted) crashshim::Count();                       \
    errno = saved;                                         \
    return result

extern "C" {

int rename(const char* from, const char* to) noexcept
{
    CRASH_SHIM_CALL(int (*)(const char*, const char*), rename, (from, to),
                    crashshim::killAfter.load() > 0);
}
int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept
{
    CRASH_SHIM_CALL(int (*)(int, const char*, int, const char*), renameat,
                    (fromDir, from, toDir, to), crashshim::killAfter.load() > 0);
}
int link(const char* from, const char* to) noexcept
{
    CRASH_SHIM_CALL(int (*)(const char*, const char*), link, (from, to),
                    crashshim::killAfter.load() > 0);
}
int unlink(const char* path) noexcept
{
    CRASH_SHIM_CALL(int (*)(const char*), unlink, (path), crashshim::killAfter.load() > 0);
}
int unlinkat(int dir, const char* path, int flags) noexcept
{
    CRASH_SHIM_CALL(int (*)(int, const char*, int), unlinkat, (dir, path, flags),
                    crashshim::killAfter.load() > 0);
}
int remove(const char* path) noexcept
{
    CRASH_SHIM_CALL(int (*)(const char*), remove, (path), crashshim::killAfter.load() > 0);
}
int ftruncate(int fd, off_t size) noexcept
{
    CRASH_SHIM_CALL(int (*)(int, off_t), ftruncate, (fd, size), crashshim::RegularFile(fd));
}
int truncate(const char* path, off_t size) noexcept
{
    CRASH_SHIM_CALL(int (*)(const char*, off_t), truncate, (path, size),
                    crashshim::killAfter.load() > 0);
}
int posix_fallocate(int fd, off_t offset, off_t length) noexcept
{
    CRASH_SHIM_CALL(int (*)(int, off_t, off_t), posix_fallocate, (fd, offset, length),
                    crashshim::RegularFile(fd));
}
int fallocate(int fd, int mode, off_t offset, off_t length) noexcept
{
    CRASH_SHIM_CALL(int (*)(int, int, off_t, off_t), fallocate, (fd, mode, offset, length),
                    crashshim::RegularFile(fd));
}
int fsync(int fd)
{
    CRASH_SHIM_CALL(int (*)(int), fsync, (fd), crashshim::killAfter.load() > 0);
}
int fdatasync(int fd)
{
    CRASH_SHIM_CALL(int (*)(int), fdatasync, (fd), crashshim::killAfter.load() > 0);
}
ssize_t write(int fd, const void* buffer, size_t count)
{
    CRASH_SHIM_CALL(ssize_t(*)(int, const void*, size_t), write, (fd, buffer, count),
                    crashshim::RegularFile(fd));
}
ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset)
{
    CRASH_SHIM_CALL(ssize_t(*)(int, const void*, size_t, off_t), pwrite,
                    (fd, buffer, count, offset), crashshim::RegularFile(fd));
}
ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t offset)
{
    CRASH_SHIM_CALL(ssize_t(*)(int, const void*, size_t, off_t), pwrite64,
                    (fd, buffer, count, offset), crashshim::RegularFile(fd));
}
ssize_t writev(int fd, const struct iovec* parts, int count)
{
    CRASH_SHIM_CALL(ssize_t(*)(int, const struct iovec*, int), writev, (fd, parts, count),
                    crashshim::RegularFile(fd));
}
ssize_t pwritev(int fd, const struct iovec* parts, int count, off_t offset)
{
    CRASH_SHIM_CALL(ssize_t(*)(int, const struct iovec*, int, off_t), pwritev,
                    (fd, parts, count, offset), crashshim::RegularFile(fd));
}

}  // extern "C"

#undef CRASH_SHIM_CALL
