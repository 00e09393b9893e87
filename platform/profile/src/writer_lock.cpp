/*
 * Opens the profile's directory and takes an exclusive flock on it, blocking until it is free; a
 * failure throws nothing but leaves fd_ at -1 and the reason in error_.
 */
#include "writer_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "atomic_file.h"

namespace kobel::profile {

WriterLock::WriterLock(const std::string& profilePath)
{
    int fd = ::open(directoryOf(profilePath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error_ = errno;
        return;
    }
    int locked;
    // A signal can interrupt the wait, which is no refusal, so the call is repeated.
    do {
        locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        error_ = errno;
        ::close(fd);
        return;
    }
    fd_ = fd;
}

WriterLock::~WriterLock()
{
    if (fd_ < 0) return;
    // close may set errno, which ProfileStore::write hands to its caller after this lock has gone.
    int saved = errno;
    ::close(fd_);  // closing the only descriptor of the description releases the lock
    errno = saved;
}

}  // namespace kobel::profile
