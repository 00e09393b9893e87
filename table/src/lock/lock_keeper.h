// The file lock of a pass over the whole table (mark all, reindex, create, and later
// pack, zap and sort), taken without giving up what the caller holds and handed back
// exactly: no lock, the file lock, or record n in its scheme and byte range.
//
// A record lock the caller holds stays locked through the pass: the file lock's
// ranges are taken beside it on the same descriptor, and when they are released the
// record's bytes are left out of the release, so no other handle can take the record
// in between.  A file lock the caller holds is used as it is.
#pragma once

#include <cstdint>

#include "dbf/table.h"
#include "lock/ranges.h"

namespace tk::lock {

class LockKeeper {
public:
    explicit LockKeeper(DbfTable* table) : table_(table) {}
    ~LockKeeper() { (void)Restore(); }
    LockKeeper(const LockKeeper&) = delete;
    LockKeeper& operator=(const LockKeeper&) = delete;

    // Takes the file lock in the default scheme (after reading the record count
    // again, which the dBASE ranges span).  Fails as refused (-1) when another
    // handle's lock refuses it; the caller's lock is then as it was.
    Status Acquire();
    // Gives back what the caller held before Acquire; fails (-1) when a release
    // failed.  Run by the destructor when not called.
    Status Restore();

private:
    DbfTable* table_;
    bool taken_ = false;
    Range file_{};  // the file lock's own range, as taken
    Range kept_{};  // the caller's record range (length 0: none)
    int32_t heldLock_ = -1;
    int16_t heldLockType_ = 0;
};

}  // namespace tk::lock
