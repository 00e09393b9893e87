#include "lock/lock_keeper.h"

#include "settings/settings.h"

namespace tk::locks {
namespace {

// Releases `range` but for the bytes of `keep` that lie inside it.
int ReleaseExcept(DbfTable* table, Range range, Range keep)
{
    const uint64_t end = range.offset + range.length;
    const uint64_t keepEnd = keep.offset + keep.length;
    if (keep.length == 0 || keepEnd <= range.offset || keep.offset >= end)
        return Release(table, range);
    int result = 0;
    if (keep.offset > range.offset &&
        Release(table, {range.offset, keep.offset - range.offset}) != 0)
        result = -1;
    if (keepEnd < end && Release(table, {keepEnd, end - keepEnd}) != 0) result = -1;
    return result;
}

}  // namespace

int LockKeeper::Acquire()
{
    if (taken_ || table_->heldLock == 0) return 0;
    heldLock_ = table_->heldLock;
    heldLockType_ = table_->heldLockType;
    kept_ = heldLock_ > 0 ? Range{table_->heldLockOffset, table_->heldLockLength} : Range{};
    (void)HeaderReload(table_);
    const int16_t scheme = settings::DefaultLockType();
    const SchemeRanges ranges = RangesFor(table_, scheme, 0);
    if (locks::Acquire(table_, {ranges.own, {}}) != 0) return -1;
    if (ranges.probe.length != 0) {
        const int probed = locks::Acquire(table_, {ranges.probe, {}});
        if (probed == 0) ReleaseExcept(table_, ranges.probe, kept_);
        if (probed != 0) {
            ReleaseExcept(table_, ranges.own, kept_);
            return -1;
        }
    }
    file_ = ranges.own;
    table_->heldLock = 0;
    table_->heldLockType = scheme;
    table_->heldLockOffset = file_.offset;
    table_->heldLockLength = file_.length;
    taken_ = true;
    return 0;
}

int LockKeeper::Restore()
{
    if (!taken_) return 0;
    taken_ = false;
    const int result = ReleaseExcept(table_, file_, kept_);
    table_->heldLock = heldLock_;
    table_->heldLockType = heldLockType_;
    table_->heldLockOffset = kept_.offset;
    table_->heldLockLength = kept_.length;
    return result;
}

}  // namespace tk::locks
