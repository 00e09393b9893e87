// The record and whole-file locks of a table handle: at most one per handle, in the
// scheme it was taken with, released exactly as it was locked.
#include "base/c_guard.h"
#include "base/status.h"
#include "dbf/table.h"
#include "lock/ranges.h"
#include "settings/settings.h"

namespace tk::lock {
namespace {

// The engine's codes -2 and -3 stand for several things; these are the lock's.
constexpr Status kReleaseFailed = Status::Fail(TK_ERR_DATE, Cause::Io);  // the lock held
                                                                         //   before would not go
constexpr Status kFileLockHeld = Status::Invalid(TK_ERR_DATE);           // a record named while the
                                                                         //   file is locked
constexpr Status kRecordOutOfRange = Status::NotFound(TK_ERR_TOO_WIDE);
constexpr Status kRefused = Status::Refused(TK_ERR_FAILED);

}  // namespace

Status Unlock(DbfTable* table, int32_t record)
{
    if (table->heldLock < 0) return Status::Ok();
    if (table->heldLock == 0 && record != 0) return kFileLockHeld;
    if (!Release(table, {table->heldLockOffset, table->heldLockLength}).ok()) return kRefused;
    table->heldLock = -1;
    return Status::Ok();
}

Status TakeLock(DbfTable* table, int32_t n, int16_t scheme)
{
    if (table->heldLock == 0) {
        if (table->heldLockType == scheme) return Status::Ok();  // the file lock covers any record
        if (!Unlock(table, 0).ok()) return kReleaseFailed;
    }
    // The whole-file ranges of the dBASE schemes span the records by count: a count
    // that missed another process's appends would leave their record locks outside.
    if (n <= 0 || n > table->recordCount) (void)HeaderReload(table);
    if (n < 0 || n > table->recordCount) return kRecordOutOfRange;
    if (table->heldLock == n && table->heldLockType == scheme) return Status::Ok();
    if (table->heldLock > 0 && !Unlock(table, table->heldLock).ok()) return kReleaseFailed;

    const SchemeRanges ranges = RangesFor(table, scheme, n);
    if (!Acquire(table, ranges).ok()) return kRefused;
    table->heldLock = n;
    table->heldLockType = scheme;
    table->heldLockOffset = ranges.own.offset;
    table->heldLockLength = ranges.own.length;
    return Status::Ok();
}

}  // namespace tk::lock

extern "C" {

TABKIT_API int16_t DbfClipperLock(DbfTable* table, int32_t record)
{
    return tk::GuardStatus([&] { return tk::lock::TakeLock(table, record, TK_LOCK_CLIPPER); });
}

TABKIT_API int16_t DbfDB4Lock(DbfTable* table, int32_t record)
{
    return tk::GuardStatus([&] { return tk::lock::TakeLock(table, record, TK_LOCK_DBASE4); });
}

TABKIT_API int16_t DbfDB3Lock(DbfTable* table, int32_t record)
{
    return tk::GuardStatus([&] { return tk::lock::TakeLock(table, record, TK_LOCK_DBASE3); });
}

TABKIT_API int16_t DbfLock(DbfTable* table, int32_t record)
{
    return tk::GuardStatus(
        [&] { return tk::lock::TakeLock(table, record, tk::settings::DefaultLockType()); });
}

TABKIT_API int16_t DbfUnlock(DbfTable* table, int32_t record)
{
    return tk::GuardStatus([&] { return tk::lock::Unlock(table, record); });
}

TABKIT_API int32_t DbfQueryLock(DbfTable* table)
{
    return tk::Guard(int32_t{-1}, [&] { return table->heldLock; });
}

}  // extern "C"
