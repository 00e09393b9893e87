// The lock that serialises the writers of one index file across processes: held from
// the removal of a record's old key to the insertion of its new one, and through a
// rebuild.  It lies on a reserved byte of the index file (see os/share_lock.h for the
// share byte beside it), far beyond every table lock scheme.
//
// A record write takes the write byte of every open index before it changes anything
// (IndexWriteLocks), so that contention refuses the write while the table and its
// indexes are still as they were.  While a thread holds an index's byte that way, the
// key changes it makes on that index (IndexWriteLock, UnderWriteLock) find it held and
// neither take nor release it again.
#pragma once

#include <array>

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
    // Refused (-1) when another writer kept it past the time-out; granted at once
    // when this thread holds the byte through an IndexWriteLocks.
    Status Acquire();

private:
    os::FileHandle file_;
    bool held_ = false;
};

// The write bytes of every open index of a table, taken in the order of the files'
// identities (device and inode), the same in every process; released by the
// destructor.  Table locks (header, record, file) are taken before it, as the
// rebuilds take the file lock before the write byte.
class IndexWriteLocks {
public:
    explicit IndexWriteLocks(DbfTable* table) : table_(table) {}
    ~IndexWriteLocks() { Release(); }
    IndexWriteLocks(const IndexWriteLocks&) = delete;
    IndexWriteLocks& operator=(const IndexWriteLocks&) = delete;
    // Refused (-51) for a read-only table; refused (-1) when any byte stays held by
    // another writer past the time-out, and then none is held.  Nothing to take
    // without open indexes.
    Status Acquire();
    void Release();

private:
    struct Held {
        os::FileHandle file;
        bool locked;  // false: covered by another handle of the same file
    };
    DbfTable* table_;
    std::array<Held, kMaxIndexSlots> held_{};
    int count_ = 0;
};

// The wait for a write byte, 10000 ms unless a test lowers it; returns the previous.
int SetWriteLockTimeoutMs(int ms);

// Runs one key change of an index file under its write lock.  A read-only table and
// a refused lock give `refused`; bad arguments and failed changes -1.
template <class Change>
Status UnderWriteLock(DbfTable* table, os::FileHandle file, bool valid, int16_t refused,
                      Change change)
{
    if (table->openMode == TK_OPEN_READONLY) return Status::Refused(refused);
    if (!valid) return Status::Invalid();
    IndexWriteLock lock(file);
    if (!lock.Acquire().ok()) return Status::Refused(refused);
    const Status st = change();
    return st.ok() ? st : Status::Fail(TK_ERR_FAILED, st.cause());
}

}  // namespace tk::index
