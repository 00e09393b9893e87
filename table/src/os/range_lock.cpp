// Byte-range locks as open-file-description locks: they belong to the handle, so a
// second handle of the same process is refused like another process, and closing
// some other descriptor of the file leaves them in place (classic POSIX record locks
// would vanish then).  A refused lock is retried until its deadline.
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "os/os.h"
#include "os/share_lock.h"

namespace tk::os {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kFirstPause{1};
constexpr milliseconds kLongestPause{10};

// The share lock's byte stays out of reach of every range lock.
bool RangeAllowed(uint64_t offset, uint64_t length)
{
    return length > 0 && offset < kShareLockOffset && length <= kShareLockOffset - offset;
}

enum class Try { Granted, Refused, Failed };

Try SetLock(FileHandle file, short type, uint64_t offset, uint64_t length)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = off_t(offset);
    lock.l_len = off_t(length);
    for (;;) {
        if (fcntl(file, F_OFD_SETLK, &lock) == 0) return Try::Granted;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EACCES) return Try::Refused;
        return Try::Failed;
    }
}

}  // namespace

Status LockRange(FileHandle file, uint64_t offset, uint64_t length, int timeoutMs, bool shared)
{
    if (!RangeAllowed(offset, length)) return Status::Invalid();
    const short type = shared ? F_RDLCK : F_WRLCK;
    const Clock::time_point deadline = Clock::now() + milliseconds(std::max(timeoutMs, 0));
    milliseconds pause = kFirstPause;
    for (;;) {
        Try result = SetLock(file, type, offset, length);
        if (result == Try::Granted) return Status::Ok();
        if (result == Try::Failed) return Status::Io();
        Clock::time_point now = Clock::now();
        if (now >= deadline) return Status::Refused(TK_ERR_FAILED);
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, kLongestPause);
    }
}

Status UnlockRange(FileHandle file, uint64_t offset, uint64_t length)
{
    if (!RangeAllowed(offset, length)) return Status::Invalid();
    return SetLock(file, F_UNLCK, offset, length) == Try::Granted ? Status::Ok() : Status::Io();
}

}  // namespace tk::os
