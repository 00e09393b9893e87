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

}  // namespace

int64_t ReadAt(FileHandle file, void* buffer, size_t count, uint64_t offset)
{
    if (!OffsetFits(offset, count) || (buffer == nullptr && count > 0)) return -1;
    auto* p = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < count) {
        ssize_t n = pread(file, p + done, count - done, off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;  // end of file
        done += size_t(n);
    }
    return int64_t(done);
}

int64_t WriteAt(FileHandle file, const void* buffer, size_t count, uint64_t offset)
{
    if (!OffsetFits(offset, count) || (buffer == nullptr && count > 0)) return -1;
    const auto* p = static_cast<const char*>(buffer);
    size_t done = 0;
    while (done < count) {
        ssize_t n = pwrite(file, p + done, count - done, off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) return -1;  // no progress: the device takes nothing more
        done += size_t(n);
    }
    return int64_t(done);
}

int64_t Read(FileHandle file, void* buffer, size_t count)
{
    if (buffer == nullptr && count > 0) return -1;
    auto* p = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < count) {
        ssize_t n = read(file, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += size_t(n);
    }
    return int64_t(done);
}

int64_t Write(FileHandle file, const void* buffer, size_t count)
{
    if (buffer == nullptr && count > 0) return -1;
    const auto* p = static_cast<const char*>(buffer);
    size_t done = 0;
    while (done < count) {
        ssize_t n = write(file, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) return -1;
        done += size_t(n);
    }
    return int64_t(done);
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
    int rc;
    do {
        rc = ftruncate(file, off_t(size));
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : -1;
}

int Flush(FileHandle file)
{
    int rc;
    do {
        rc = fsync(file);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : -1;
}

}  // namespace tk::os
