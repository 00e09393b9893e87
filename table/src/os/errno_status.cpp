// The one table from errno values to the engine's statuses of file opens.
#include <cerrno>

#include "os/os.h"
#include "tabkit.h"

namespace tk::os {

Status StatusFromErrno(int error, FileRole role)
{
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
        case EAGAIN:  // a share lock held elsewhere: sharing violation
        case ENOLCK:  // no room for another lock: sharing buffer exhausted
            return Status::Refused(TK_ERR_ACCESS);
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:  // no file can have such a name
            return Status::NotFound(role == FileRole::Memo ? TK_ERR_MEMO_OPEN : TK_ERR_NOT_FOUND);
        case EMFILE:
        case ENFILE:
            return Status::Io(TK_ERR_TOO_MANY_FILES);
        default:
            return Status::Io(TK_ERR_OS);
    }
}

}  // namespace tk::os
