// The record and whole-file locks of a table handle: at most one per handle, in the
// scheme it was taken with, released exactly as it was locked.
#include "lock/ranges.h"
#include "settings/settings.h"
#include "dbf/table.h"

namespace tk {
namespace {

// The engine's codes -2 and -3 stand for several things; these are the lock's.
constexpr int16_t kReleaseFailed = TK_ERR_DATE;      // the lock held before would not go
constexpr int16_t kFileLockHeld = TK_ERR_DATE;       // a record named while the file is locked
constexpr int16_t kRecordOutOfRange = TK_ERR_TOO_WIDE;
constexpr int16_t kRefused = TK_ERR_FAILED;

int16_t TakeLock(DbfTable* table, int32_t n, int16_t scheme)
{
    if (table->heldLock == 0) {
        if (table->heldLockType == scheme) return 0;  // the file lock covers any record
        if (DbfUnlock(table, 0) != 0) return kReleaseFailed;
    }
    // The whole-file ranges of the dBASE schemes span the records by count: a count
    // that missed another process's appends would leave their record locks outside.
    if (n <= 0 || n > table->recordCount) HeaderReload(table);
    if (n < 0 || n > table->recordCount) return kRecordOutOfRange;
    if (table->heldLock == n && table->heldLockType == scheme) return 0;
    if (table->heldLock > 0 && DbfUnlock(table, table->heldLock) != 0) return kReleaseFailed;

    const locks::SchemeRanges ranges = locks::RangesFor(table, scheme, n);
    if (locks::Acquire(table, ranges) != 0) return kRefused;
    table->heldLock = n;
    table->heldLockType = scheme;
    table->heldLockOffset = ranges.own.offset;
    table->heldLockLength = ranges.own.length;
    return 0;
}

}  // namespace
}  // namespace tk

extern "C" {

TABKIT_API int16_t DbfClipperLock(DbfTable* table, int32_t record)
{
    return tk::TakeLock(table, record, TK_LOCK_CLIPPER);
}

TABKIT_API int16_t DbfDB4Lock(DbfTable* table, int32_t record)
{
    return tk::TakeLock(table, record, TK_LOCK_DBASE4);
}

TABKIT_API int16_t DbfDB3Lock(DbfTable* table, int32_t record)
{
    return tk::TakeLock(table, record, TK_LOCK_DBASE3);
}

TABKIT_API int16_t DbfLock(DbfTable* table, int32_t record)
{
    return tk::TakeLock(table, record, tk::settings::DefaultLockType());
}

TABKIT_API int16_t DbfUnlock(DbfTable* table, int32_t record)
{
    if (table->heldLock < 0) return 0;
    if (table->heldLock == 0 && record != 0) return tk::kFileLockHeld;
    if (tk::locks::Release(table, {table->heldLockOffset, table->heldLockLength}) != 0)
        return tk::kRefused;
    table->heldLock = -1;
    return 0;
}

TABKIT_API int32_t DbfQueryLock(DbfTable* table) { return table->heldLock; }

}  // extern "C"
