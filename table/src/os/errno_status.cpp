// The one table from errno values to the engine's status codes of file opens.
#include <cerrno>

#include "os/os.h"
#include "tabkit.h"

namespace tk::os {

int16_t StatusFromErrno(int error, FileRole role)
{
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
        case EAGAIN:  // a share lock held elsewhere: sharing violation
        case ENOLCK:  // no room for another lock: sharing buffer exhausted
            return TK_ERR_ACCESS;
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:  // no file can have such a name
            return role == FileRole::Memo ? TK_ERR_MEMO_OPEN : TK_ERR_NOT_FOUND;
        case EMFILE:
        case ENFILE:
            return TK_ERR_TOO_MANY_FILES;
        default:
            return TK_ERR_OS;
    }
}

}  // namespace tk::os
