// Reading and writing files through raw descriptors.  Every transfer loops over
// EINTR and short counts, so a caller sees either the whole count or a failure (a
// read stops short only at the end of the file).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#include "os/io_hook.h"
#include "os/os.h"

namespace tk::os {
namespace {

std::atomic<IoHook> installedHook{nullptr};
std::atomic<void*> hookContext{nullptr};

constexpr uint64_t kMaxOffset = uint64_t(INT64_MAX);

bool OffsetFits(uint64_t offset, size_t count)
{
    return offset <= kMaxOffset && count <= kMaxOffset - offset;
}

enum class Direction { Read, Write };

// What the installed hook says of the next system call: 0 to make it, else its errno.
int AskHook(IoHook hook, Direction direction, FileHandle file, uint64_t offset, size_t count)
{
    const IoRequest request{direction == Direction::Read ? IoOp::Read : IoOp::Write, file, offset,
                            count};
    return hook(request, hookContext.load(std::memory_order_acquire));
}

// Repeats `step` (one system call for the bytes from `done` on) until `count` bytes
// have passed.  A read ends early at the end of the file; a write that makes no
// progress has failed, since the device takes nothing more.  `offset` is where the
// transfer starts (kNoOffset at the current position), for the hook only.
template <typename Step>
int64_t Transfer(FileHandle file, uint64_t offset, size_t count, Direction direction, Step step)
{
    size_t done = 0;
    while (done < count) {
        if (const IoHook hook = installedHook.load(std::memory_order_acquire)) [[unlikely]] {
            const uint64_t at = offset == kNoOffset ? kNoOffset : offset + done;
            if (const int error = AskHook(hook, direction, file, at, count - done)) {
                if (error == EINTR) continue;  // as an interrupted call: tried again
                errno = error;
                return -1;
            }
        }
        const ssize_t n = step(done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) {
            if (direction == Direction::Read) break;
            return -1;
        }
        done += size_t(n);
    }
    return int64_t(done);
}

// A call that returns 0 or -1, repeated while a signal interrupts it.
template <typename Call>
Status RetryOnInterrupt(Call call)
{
    int rc;
    do {
        rc = call();
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? Status::Ok() : Status::Io();
}

}  // namespace

void SetIoHook(IoHook hook, void* context)
{
    // The context is in place before a transfer can see the hook that reads it.
    if (hook != nullptr) hookContext.store(context, std::memory_order_release);
    installedHook.store(hook, std::memory_order_release);
}

int64_t ReadAt(FileHandle file, void* buffer, size_t count, uint64_t offset)
{
    if (!OffsetFits(offset, count) || (buffer == nullptr && count > 0)) return -1;
    auto* p = static_cast<char*>(buffer);
    return Transfer(file, offset, count, Direction::Read, [&](size_t done) {
        return pread(file, p + done, count - done, off_t(offset + done));
    });
}

int64_t WriteAt(FileHandle file, const void* buffer, size_t count, uint64_t offset)
{
    if (!OffsetFits(offset, count) || (buffer == nullptr && count > 0)) return -1;
    const auto* p = static_cast<const char*>(buffer);
    return Transfer(file, offset, count, Direction::Write, [&](size_t done) {
        return pwrite(file, p + done, count - done, off_t(offset + done));
    });
}

int64_t Read(FileHandle file, void* buffer, size_t count)
{
    if (buffer == nullptr && count > 0) return -1;
    auto* p = static_cast<char*>(buffer);
    return Transfer(file, kNoOffset, count, Direction::Read,
                    [&](size_t done) { return read(file, p + done, count - done); });
}

int64_t Write(FileHandle file, const void* buffer, size_t count)
{
    if (buffer == nullptr && count > 0) return -1;
    const auto* p = static_cast<const char*>(buffer);
    return Transfer(file, kNoOffset, count, Direction::Write,
                    [&](size_t done) { return write(file, p + done, count - done); });
}

int64_t Seek(FileHandle file, int64_t offset, Whence whence)
{
    int how = whence == Whence::Start ? SEEK_SET : whence == Whence::Current ? SEEK_CUR : SEEK_END;
    off_t pos = lseek(file, off_t(offset), how);
    return pos < 0 ? -1 : int64_t(pos);
}

int64_t FileSize(FileHandle file)
{
    struct stat st {};
    if (fstat(file, &st) != 0) return -1;
    return int64_t(st.st_size);
}

Status SetFileSize(FileHandle file, uint64_t size)
{
    if (size > kMaxOffset) return Status::Invalid();
    return RetryOnInterrupt([&] { return ftruncate(file, off_t(size)); });
}

Status Flush(FileHandle file)
{
    return RetryOnInterrupt([&] { return fsync(file); });
}

namespace {

// A change of names, unless the installed hook fails it.
template <typename Call>
Status NameChange(Call call)
{
    if (const IoHook hook = installedHook.load(std::memory_order_acquire)) [[unlikely]] {
        const IoRequest request{IoOp::Rename, kNoFile, kNoOffset, 0};
        if (const int error = hook(request, hookContext.load(std::memory_order_acquire))) {
            errno = error;
            return Status::Io();
        }
    }
    return RetryOnInterrupt(call);
}

}  // namespace

Status RenameFile(const char* from, const char* to)
{
    return NameChange([&] { return std::rename(from, to); });
}

Status LinkFile(const char* from, const char* to)
{
    return NameChange([&] { return ::link(from, to); });
}

Status SyncDirectoryOf(const char* path)
{
    const std::string name(path);
    const size_t slash = name.rfind('/');
    const std::string dir = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : name.substr(0, slash);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Status::Io();
    const Status synced = RetryOnInterrupt([&] { return ::fsync(fd); });
    ::close(fd);
    return synced;
}

}  // namespace tk::os
