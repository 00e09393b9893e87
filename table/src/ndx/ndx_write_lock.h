// The lock that serialises the writers of one .NDX file across processes: held from
// the removal of a record's old key to the insertion of its new one, and through a
// rebuild.  It lies on a reserved byte of the index file (see os/share_lock.h for the
// share byte beside it), far beyond every table lock scheme.
#pragma once

#include "base/status.h"
#include "os/os.h"

namespace tk::ndx {

class IndexWriteLock {
public:
    explicit IndexWriteLock(os::FileHandle file) : file_(file) {}
    ~IndexWriteLock();
    IndexWriteLock(const IndexWriteLock&) = delete;
    IndexWriteLock& operator=(const IndexWriteLock&) = delete;
    Status Acquire();  // refused (-1) when another writer kept it past the time-out

private:
    os::FileHandle file_;
    bool held_ = false;
};

}  // namespace tk::ndx
