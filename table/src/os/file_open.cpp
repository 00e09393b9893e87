// Opening, creating and closing files with the share modes of the open modes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "os/os.h"
#include "os/share_lock.h"
#include "tabkit.h"

namespace tk::os {
namespace {

struct Access {
    int flags;    // O_RDONLY or O_RDWR
    Share share;  // what other opens of the file are denied
};

Access AccessOf(int16_t openMode)
{
    return {openMode == TK_OPEN_READONLY ? O_RDONLY : O_RDWR, ShareOfMode(openMode)};
}

// open(2) that survives EINTR.  O_NONBLOCK keeps a FIFO given by mistake from
// blocking the open; it is cleared again once the file is known to be regular.
int OpenRaw(const char* path, int flags)
{
    int fd;
    do {
        fd = open(path, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// A table, memo or index file must be a regular file; a directory or a device is
// refused as access denied.
Status CheckRegular(FileHandle fd)
{
    struct stat st {};
    if (fstat(fd, &st) != 0) return Status::Io(TK_ERR_OS);
    if (!S_ISREG(st.st_mode)) return Status::Refused(TK_ERR_ACCESS);
    int fl = fcntl(fd, F_GETFL);
    if (fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) < 0) return Status::Io(TK_ERR_OS);
    return Status::Ok();
}

void CloseQuietly(FileHandle fd)
{
    int saved = errno;
    close(fd);
    errno = saved;
}

// Opens `path` and takes its share lock, giving the handle.
Status OpenShared(const char* path, int flags, Share share, FileRole role, FileHandle* out)
{
    FileHandle fd = OpenRaw(path, flags);
    if (fd < 0) return StatusFromErrno(errno, role);
    Status status = CheckRegular(fd);
    if (status.ok()) status = TakeShareLock(fd, share);
    if (!status.ok()) {
        CloseQuietly(fd);
        return status;
    }
    *out = fd;
    return Status::Ok();
}

// Opens or makes `path` for writing, and empties it only once the exclusive share
// lock is held, so that a file open elsewhere is never destroyed.
Status CreateExclusive(const char* path, FileHandle* out)
{
    FileHandle fd = kNoFile;
    TK_TRY(OpenShared(path, O_RDWR | O_CREAT, Share::DenyReadWrite, FileRole::Table, &fd));
    if (!SetFileSize(fd, 0).ok()) {
        const Status status = StatusFromErrno(errno, FileRole::Table);
        CloseQuietly(fd);
        return status;
    }
    *out = fd;
    return Status::Ok();
}

}  // namespace

Status OpenFile(const char* path, int16_t openMode, FileRole role, FileHandle* out)
{
    if (path == nullptr || out == nullptr) return Status::Invalid(TK_ERR_OS);
    *out = kNoFile;
    Access access = AccessOf(openMode);
    return OpenShared(path, access.flags, access.share, role, out);
}

Status CreateFile(const char* path, FileHandle* out)
{
    if (path == nullptr || out == nullptr) return Status::Invalid(TK_ERR_OS);
    *out = kNoFile;
    return CreateExclusive(path, out);
}

FileHandle OpenIndexFile(const char* path, int16_t openMode, bool create)
{
    if (path == nullptr) return kNoFile;
    Access access = AccessOf(openMode);
    FileHandle fd = kNoFile;
    if (!create) {
        if (!OpenShared(path, access.flags, access.share, FileRole::Table, &fd).ok())
            return kNoFile;
        return fd;
    }
    // A new index is emptied under the exclusive lock, then shared as its mode says.
    if (!CreateExclusive(path, &fd).ok()) return kNoFile;
    if (access.share != Share::DenyReadWrite && !TakeShareLock(fd, access.share).ok()) {
        CloseQuietly(fd);
        return kNoFile;
    }
    return fd;
}

Status CloseFile(FileHandle file)
{
    if (file < 0) return Status::Invalid();
    // Linux releases the descriptor even when close reports EINTR; retrying could
    // close a descriptor another thread has just been given.
    if (close(file) != 0 && errno != EINTR) return Status::Io();
    return Status::Ok();
}

}  // namespace tk::os
