// Share modes as locks on a reserved byte (see share_lock.h).
#include "os/share_lock.h"

#include <fcntl.h>

#include <cerrno>

#include "tabkit.h"

namespace tk::os {

// Sets a one-byte lock owned by the handle's open file description, so asking again on the same
// handle converts the lock it already holds.
Status TakeShareLock(FileHandle file, Share share)
{
    struct flock lock {};
    lock.l_type = share == Share::DenyReadWrite ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = off_t(kShareLockOffset);
    lock.l_len = 1;
    for (;;) {
        if (fcntl(file, F_OFD_SETLK, &lock) == 0) return Status::Ok();
        if (errno == EINTR) continue;
        // Either errno means that a conflicting lock exists; the open is refused at once.
        if (errno == EAGAIN || errno == EACCES) return Status::Refused(TK_ERR_ACCESS);
        return StatusFromErrno(errno, FileRole::Table);
    }
}

}  // namespace tk::os
