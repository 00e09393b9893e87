/*
 * Lays a whole-file lock over whatever the table handle already holds and later puts the handle's
 * earlier lock state back. Acquire saves the held record and its range, locks the default scheme's
 * ranges and enters the file lock in the table. Restore reverses this once, and does nothing if
 * Acquire took nothing. Both release through one helper that spares the saved record's bytes.
 */
#include "lock/lock_keeper.h"

#include "settings/settings.h"

namespace tk::lock {
namespace {

// Releases `range` but for the bytes of `keep` that lie inside it.
Status ReleaseExcept(DbfTable* table, Range range, Range keep)
{
    const uint64_t end = range.offset + range.length;
    const uint64_t keepEnd = keep.offset + keep.length;
    if (keep.length == 0 || keepEnd <= range.offset || keep.offset >= end)
        return Release(table, range);
    Status result;
    // With 100 records and record 10 kept, the dBASE IV probe is freed as 90 bytes before it and 9
    // after.
    if (keep.offset > range.offset)
        result = Release(table, {range.offset, keep.offset - range.offset});
    if (keepEnd < end) {
        const Status after = Release(table, {keepEnd, end - keepEnd});
        if (result.ok()) result = after;
    }
    return result;
}

}  // namespace

Status LockKeeper::Acquire()
{
    if (taken_ || table_->heldLock == 0) return Status::Ok();
    heldLock_ = table_->heldLock;
    heldLockType_ = table_->heldLockType;
    kept_ = heldLock_ > 0 ? Range{table_->heldLockOffset, table_->heldLockLength} : Range{};
    (void)HeaderReload(table_);
    const int16_t scheme = settings::DefaultLockType();
    const SchemeRanges ranges = RangesFor(table_, scheme, 0);
    // Own range and probe go in separate calls, since a combined call would release the probe
    // whole, the kept record's byte included.
    TK_TRY(lock::Acquire(table_, {ranges.own, {}}));
    if (ranges.probe.length != 0) {
        const Status probed = lock::Acquire(table_, {ranges.probe, {}});
        if (probed.ok()) (void)ReleaseExcept(table_, ranges.probe, kept_);
        if (!probed.ok()) {
            (void)ReleaseExcept(table_, ranges.own, kept_);
            return probed;
        }
    }
    file_ = ranges.own;
    table_->heldLock = 0;
    table_->heldLockType = scheme;
    table_->heldLockOffset = file_.offset;
    table_->heldLockLength = file_.length;
    taken_ = true;
    return Status::Ok();
}

Status LockKeeper::Restore()
{
    if (!taken_) return Status::Ok();
    taken_ = false;
    const Status result = ReleaseExcept(table_, file_, kept_);
    table_->heldLock = heldLock_;
    table_->heldLockType = heldLockType_;
    table_->heldLockOffset = kept_.offset;
    table_->heldLockLength = kept_.length;
    return result;
}

}  // namespace tk::lock
