// Taking the byte ranges of the lock schemes (table of ranges in ranges.h).
#include "lock/ranges.h"

namespace tk::lock {
namespace {

constexpr uint64_t kClipperBase = 1'000'000'000;
constexpr uint64_t kDb4Base = 4'026'531'838;

// A read-only descriptor cannot hold an exclusive lock; a read-only handle takes
// shared ones, which still exclude every writer's lock of the same range.
bool Shared(const DbfTable* table)
{
    return table->openMode == TK_OPEN_READONLY;
}

Status Lock(DbfTable* table, Range range)
{
    return os::LockRange(table->tableFile.get(), range.offset, range.length, os::kLockTimeoutMs,
                         Shared(table))
                   .ok()
               ? Status::Ok()
               : Status::Refused(TK_ERR_FAILED);
}

}  // namespace

SchemeRanges RangesFor(const DbfTable* table, int16_t scheme, int32_t n)
{
    const uint64_t h = uint16_t(table->headerLength);
    const uint64_t r = uint16_t(table->recordLength);
    const uint64_t count = uint64_t(table->recordCount > 0 ? table->recordCount : 0);
    const uint64_t rec = uint64_t(n);
    switch (scheme) {
        case TK_LOCK_DBASE4:
            if (n == 0) return {{kDb4Base, 1}, {kDb4Base - count, count}};
            return {{kDb4Base - rec, 1}, {kDb4Base, 1}};
        case TK_LOCK_DBASE3:
            if (n == 0) return {{0, r * count + h}, {}};
            return {{h + (rec - 1) * r, r}, {}};
        default:
            if (n == 0) return {{kClipperBase, kClipperBase}, {}};
            return {{kClipperBase + rec, 1}, {}};
    }
}

Status Acquire(DbfTable* table, const SchemeRanges& ranges)
{
    TK_TRY(Lock(table, ranges.own));
    if (ranges.probe.length == 0) return Status::Ok();
    if (const Status probed = Lock(table, ranges.probe); !probed.ok()) {
        (void)Release(table, ranges.own);
        return probed;
    }
    (void)Release(table, ranges.probe);
    return Status::Ok();
}

Status Release(DbfTable* table, Range range)
{
    return os::UnlockRange(table->tableFile.get(), range.offset, range.length).ok() ? Status::Ok()
                                                                                    : Status::Io();
}

}  // namespace tk::lock
