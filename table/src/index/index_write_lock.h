// The lock that serialises the writers of one index file across processes: held from
// the removal of a record's old key to the insertion of its new one, and through a
// rebuild.  It lies on a reserved byte of the index file (see os/share_lock.h for the
// share byte beside it), far beyond every table lock scheme.
#pragma once

#include "base/status.h"
#include "dbf/table.h"
#include "os/os.h"
#include "tabkit.h"

namespace tk::index {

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

// Runs one key change of an index file under its write lock (taken here unless the
// caller `held` it already).  A read-only table and a refused lock give `refused`;
// bad arguments and failed changes -1.
template <class Change>
Status UnderWriteLock(DbfTable* table, os::FileHandle file, bool held, bool valid, int16_t refused,
                      Change change)
{
    if (table->openMode == TK_OPEN_READONLY) return Status::Refused(refused);
    if (!valid) return Status::Invalid();
    IndexWriteLock lock(file);
    if (!held && !lock.Acquire().ok()) return Status::Refused(refused);
    const Status st = change();
    return st.ok() ? st : Status::Fail(TK_ERR_FAILED, st.cause());
}

}  // namespace tk::index
