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
// refused as access denied.  Returns 0 or a status.
int16_t CheckRegular(FileHandle fd)
{
    struct stat st {};
    if (fstat(fd, &st) != 0) return TK_ERR_OS;
    if (!S_ISREG(st.st_mode)) return TK_ERR_ACCESS;
    int fl = fcntl(fd, F_GETFL);
    if (fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) < 0) return TK_ERR_OS;
    return 0;
}

void CloseQuietly(FileHandle fd)
{
    int saved = errno;
    close(fd);
    errno = saved;
}

// Opens `path` and takes its share lock; 0 and the handle, or a status.
int16_t OpenShared(const char* path, int flags, Share share, FileRole role, FileHandle* out)
{
    FileHandle fd = OpenRaw(path, flags);
    if (fd < 0) return StatusFromErrno(errno, role);
    int16_t code = CheckRegular(fd);
    if (code == 0) code = TakeShareLock(fd, share);
    if (code != 0) {
        CloseQuietly(fd);
        return code;
    }
    *out = fd;
    return 0;
}

// Opens or makes `path` for writing, and empties it only once the exclusive share
// lock is held, so that a file open elsewhere is never destroyed.
int16_t CreateExclusive(const char* path, FileHandle* out)
{
    FileHandle fd = kNoFile;
    int16_t code = OpenShared(path, O_RDWR | O_CREAT, Share::DenyReadWrite, FileRole::Table, &fd);
    if (code != 0) return code;
    if (SetFileSize(fd, 0) != 0) {
        code = StatusFromErrno(errno, FileRole::Table);
        CloseQuietly(fd);
        return code;
    }
    *out = fd;
    return 0;
}

}  // namespace

int16_t OpenFile(const char* path, int16_t openMode, FileRole role, FileHandle* out)
{
    if (path == nullptr || out == nullptr) return TK_ERR_OS;
    *out = kNoFile;
    Access access = AccessOf(openMode);
    return OpenShared(path, access.flags, access.share, role, out);
}

int16_t CreateFile(const char* path, FileHandle* out)
{
    if (path == nullptr || out == nullptr) return TK_ERR_OS;
    *out = kNoFile;
    return CreateExclusive(path, out);
}

FileHandle OpenIndexFile(const char* path, int16_t openMode, bool create)
{
    if (path == nullptr) return kNoFile;
    Access access = AccessOf(openMode);
    FileHandle fd = kNoFile;
    if (!create) {
        if (OpenShared(path, access.flags, access.share, FileRole::Table, &fd) != 0) return kNoFile;
        return fd;
    }
    // A new index is emptied under the exclusive lock, then shared as its mode says.
    if (CreateExclusive(path, &fd) != 0) return kNoFile;
    if (access.share != Share::DenyReadWrite && TakeShareLock(fd, access.share) != 0) {
        CloseQuietly(fd);
        return kNoFile;
    }
    return fd;
}

int CloseFile(FileHandle file)
{
    if (file < 0) return -1;
    // Linux releases the descriptor even when close reports EINTR; retrying could
    // close a descriptor another thread has just been given.
    if (close(file) != 0 && errno != EINTR) return -1;
    return 0;
}

}  // namespace tk::os
