// The lock that serialises the writers of one profile, across processes and handles.
#pragma once

#include <string>

namespace kobel::profile {

// Holds an exclusive lock on the directory that holds a profile, from construction to
// destruction, waiting while another writer holds it.
//
// A write replaces the profile by renaming a new file over it, so a lock on the profile
// itself would sit on an inode that the next writer no longer sees.  The directory stays
// while its profiles are replaced, and locking it leaves no file of its own beside the
// profile.  Writers of other profiles in the same directory wait their turn too; a write
// takes a few milliseconds.  The lock belongs to the open file description (flock), so
// two handles in one process exclude each other as two processes do.
class WriterLock {
public:
    explicit WriterLock(const std::string& profilePath);
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;
    ~WriterLock();

    // False when the directory could not be opened (it has gone, say) or the lock was
    // refused; error() then tells why.
    bool held() const { return fd_ >= 0; }
    int error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
};

}  // namespace kobel::profile
