// Reading and writing files through raw descriptors.  Every transfer loops over
// EINTR and short counts, so a caller sees either the whole count or a failure (a
// read stops short only at the end of the file).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "os/os.h"

namespace tk::os {
namespace {

constexpr uint64_t kMaxOffset = uint64_t(INT64_MAX);

bool OffsetFits(uint64_t offset, size_t count)
{
    return offset <= kMaxOffset && count <= kMaxOffset - offset;
}

enum class Direction { Read, Write };

// Repeats `step` (one system call for the bytes from `done` on) until `count` bytes
// have passed.  A read ends early at the end of the file; a write that makes no
// progress has failed, since the device takes nothing more.
template <typename Step>
int64_t Transfer(size_t count, Direction direction, Step step)
{
    size_t done = 0;
    while (done < count) {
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
int RetryOnInterrupt(Call call)
{
    int rc;
    do {
        rc = call();
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : -1;
}

}  // namespace

int64_t ReadAt(FileHandle file, void* buffer, size_t count, uint64_t offset)
{
    if (!OffsetFits(offset, count) || (buffer == nullptr && count > 0)) return -1;
    auto* p = static_cast<char*>(buffer);
    return Transfer(count, Direction::Read, [&](size_t done) {
        return pread(file, p + done, count - done, off_t(offset + done));
    });
}

int64_t WriteAt(FileHandle file, const void* buffer, size_t count, uint64_t offset)
{
    if (!OffsetFits(offset, count) || (buffer == nullptr && count > 0)) return -1;
    const auto* p = static_cast<const char*>(buffer);
    return Transfer(count, Direction::Write, [&](size_t done) {
        return pwrite(file, p + done, count - done, off_t(offset + done));
    });
}

int64_t Read(FileHandle file, void* buffer, size_t count)
{
    if (buffer == nullptr && count > 0) return -1;
    auto* p = static_cast<char*>(buffer);
    return Transfer(count, Direction::Read,
                    [&](size_t done) { return read(file, p + done, count - done); });
}

int64_t Write(FileHandle file, const void* buffer, size_t count)
{
    if (buffer == nullptr && count > 0) return -1;
    const auto* p = static_cast<const char*>(buffer);
    return Transfer(count, Direction::Write,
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

int SetFileSize(FileHandle file, uint64_t size)
{
    if (size > kMaxOffset) return -1;
    return RetryOnInterrupt([&] { return ftruncate(file, off_t(size)); });
}

int Flush(FileHandle file)
{
    return RetryOnInterrupt([&] { return fsync(file); });
}

}  // namespace tk::os
