// The lock that serialises the writers of one profile, across processes and handles.
#pragma once

#include <string>

namespace kobel::profile {

// Holds an exclusive lock on the lock file beside a profile ("<profile>.lock") from
// construction to destruction, waiting while another writer holds it.
//
// A write replaces the profile by renaming a new file over it, so a lock on the profile
// itself would sit on an inode that the next writer no longer sees; the lock file is
// never renamed, and it is left in place afterwards, since removing it while another
// writer waits would let a third one lock a new file of the same name.  The lock
// belongs to the open file description (flock), so two handles in one process exclude
// each other as two processes do.
class WriterLock {
public:
    explicit WriterLock(const std::string& profilePath);
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;
    ~WriterLock();

    // False when the lock file could not be opened or created (a read-only directory, say)
    // or the lock was refused; error() then tells why.
    bool held() const { return fd_ >= 0; }
    int error() const { return error_; }

    static std::string lockPathFor(const std::string& profilePath) { return profilePath + ".lock"; }

private:
    int fd_ = -1;
    int error_ = 0;
};

}  // namespace kobel::profile
