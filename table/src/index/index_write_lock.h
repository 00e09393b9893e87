// The lock that serialises the writers of one index file across processes: held from
// the removal of a record's old key to the insertion of its new one, and through a
// rebuild.  It lies on a reserved byte of the index file (see os/share_lock.h for the
// share byte beside it), far beyond every table lock scheme.
//
// A record write takes the write byte of every open index before it changes anything
// (IndexWriteLocks), so that contention refuses the write while the table and its
// indexes are still as they were.  An index file open in two slots of one handle has
// two handles, each of which would be locked out by the other: while a thread holds
// the byte through one, an IndexWriteLock of the other is granted without locking.
#pragma once

#include <array>

#include "base/status.h"
#include "dbf/table.h"
#include "os/os.h"
#include "tabkit.h"

struct IndexBlock;

namespace tk::index {

class IndexWriteLock {
public:
    explicit IndexWriteLock(os::FileHandle file) : file_(file) {}
    ~IndexWriteLock();
    IndexWriteLock(const IndexWriteLock&) = delete;
    IndexWriteLock& operator=(const IndexWriteLock&) = delete;
    // Refused (-1) when another writer kept it past the time-out; granted at once
    // when this thread holds the file's byte through an IndexWriteLocks.
    Status Acquire();

private:
    os::FileHandle file_;
    bool held_ = false;
};

// The write bytes of every open index of a table, held through one record write by
// each slot's engine (IndexEngine::HoldWrites), so that its key changes take them no
// more.  They are taken in the order of the files' identities (device and inode), the
// same in every process, and after the table locks (header, record, file), as the
// rebuilds take the file lock before the write byte.  Released by the destructor.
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
        IndexBlock* block;
        os::FileHandle file;
    };
    DbfTable* table_;
    std::array<Held, kMaxIndexSlots> held_{};
    int count_ = 0;
};

// A reader's share of an index's write byte, held through one move, seek or find on
// a shared table: no writer is part way through a change meanwhile, so the pages that
// one call reads one after another (a descent from the root, a step to the next leaf)
// belong to one state of the tree.  A writer changes several pages per key and frees
// the byte only when the tree is whole again.  Not taken over an exclusive table (no
// other writer) or while this thread holds the byte for its own write.
class IndexReadLock {
public:
    IndexReadLock(const DbfTable* table, os::FileHandle file) : table_(table), file_(file) {}
    ~IndexReadLock();
    IndexReadLock(const IndexReadLock&) = delete;
    IndexReadLock& operator=(const IndexReadLock&) = delete;
    // Refused (-1) when a writer kept the byte past the time-out.
    Status Acquire();

private:
    const DbfTable* table_;
    os::FileHandle file_;
    bool held_ = false;
};

// Runs `read` under an IndexReadLock of `file`; `refused` when it is not had.
template <class R, class Read>
R UnderReadLock(const DbfTable* table, os::FileHandle file, R refused, Read read)
{
    IndexReadLock lock(table, file);
    if (!lock.Acquire().ok()) return refused;
    return read();
}

// The wait for a write byte, 10000 ms unless a test lowers it; returns the previous.
int SetWriteLockTimeoutMs(int ms);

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
