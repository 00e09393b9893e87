// Deletion marks.  Only the flag byte of a record is written, under a lock of the
// record (or of the whole file), after the record was read under that lock: a change
// another process made to the record's other bytes is never overwritten.
#include <optional>
#include <vector>

#include "base/c_guard.h"
#include "cursor/cursor.h"
#include "cursor/key_changes.h"
#include "cursor/record_keys.h"
#include "dbf/header.h"
#include "dbf/table.h"
#include "index/index_write_lock.h"
#include "lock/lock_keeper.h"
#include "lock/ranges.h"
#include "settings/settings.h"

namespace tk {
namespace {

using record_keys::ChangeKeys;
using record_keys::Key;
using record_keys::KeyChanges;
using record_keys::KeyOf;
using record_keys::OutOfStep;

bool WriteFlag(DbfTable* table, int32_t n, uint8_t flag)
{
    if (os::WriteAt(table->tableFile.get(), &flag, 1, RecordPosition(table, n)) != 1) {
        ReadAheadDrop(table);
        return false;
    }
    RecordStored(table, n, 0, &flag, 1);
    table->dirty = 1;
    return true;
}

// The keys of every slot for the record buffer, in slot order.
std::vector<Key> BufferKeys(DbfTable* table, int32_t n)
{
    std::vector<Key> keys;
    for (int16_t s = 0; s < table->slotCount; ++s) keys.push_back(KeyOf(table, s, n));
    return keys;
}

// Sets the flag of record n, which the buffer holds as stored.  Most keys do not
// depend on the flag and no index is touched; a key that does (DELETED() in its
// expression) changes with it, as one change with the flag byte: every index's write
// byte is taken first, and a failed key change takes back the keys already changed
// and the flag.
Status ChangeFlag(DbfTable* table, int32_t n, uint8_t flag)
{
    uint8_t& stored = table->record.data()[0];
    const uint8_t before = stored;
    std::vector<Key> oldKeys;
    if (table->slotCount > 0) oldKeys = BufferKeys(table, n);
    stored = flag;
    if (table->slotCount <= 0 || BufferKeys(table, n) == oldKeys)
        return WriteFlag(table, n, flag) ? Status::Ok() : Status::Io();
    index::IndexWriteLocks indexLocks(table);
    Status result = indexLocks.Acquire().WithCode(TK_ERR_FAILED);
    if (result.ok()) result = WriteFlag(table, n, flag) ? Status::Ok() : Status::Io();
    if (!result.ok()) {
        stored = before;
        return result;
    }
    KeyChanges changes(table);
    const Status keys = ChangeKeys(table, n, 1, &oldKeys, changes);
    if (keys.ok()) return Status::Ok();
    const bool undone = changes.Undo().ok();
    stored = before;
    return undone && WriteFlag(table, n, before) ? keys : OutOfStep();
}

// A lock of record n that the caller already holds (or a file lock) is used as it
// is and left held; otherwise the record is locked in the default scheme for the
// write only, without disturbing whatever other lock the handle holds.
Status SetDeletionFlag(DbfTable* table, int32_t n, uint8_t flag)
{
    if (n < 1 || n > table->recordCount) (void)HeaderReload(table);
    if (n < 1 || n > table->recordCount) return Status::NotFound();
    std::optional<lock::Range> taken;
    if (table->heldLock != 0 && table->heldLock != n) {
        const lock::SchemeRanges ranges = lock::RangesFor(table, settings::DefaultLockType(), n);
        TK_TRY(lock::Acquire(table, ranges));
        taken = ranges.own;
    }
    Status result = Status::NotFound();
    if (RecordGo(table, n) == n) result = ChangeFlag(table, n, flag);
    if (taken) (void)lock::Release(table, *taken);
    return result;
}

bool IsMarkedDeleted(const DbfTable* table)
{
    return !table->noRecord && table->record.data()[0] == dbf::kDeletedFlag;
}

// Marks every record under the file lock.  Whatever lock the caller held is held
// again afterwards (lock/lock_keeper.h).
int16_t MarkAll(DbfTable* table, uint8_t flag)
{
    lock::LockKeeper lock(table);
    if (!lock.Acquire().ok()) return -1;
    // No key depends on the flag alone; index maintenance is suspended for the pass.
    const int16_t slots = table->slotCount;
    table->slotCount = 0;
    bool ok = true;
    for (int32_t n = 1; n <= table->recordCount && ok; ++n) ok = WriteFlag(table, n, flag);
    table->slotCount = slots;
    if (!lock.Restore().ok()) ok = false;
    (void)GuardStatus([&] { return cursor::Top(table); });  // the marks stand whatever it gives
    return ok ? 0 : -1;
}

}  // namespace
}  // namespace tk

extern "C" {

TABKIT_API int16_t DbfDelete(DbfTable* table, int32_t record)
{
    return tk::GuardStatus(
        [&] { return tk::SetDeletionFlag(table, record, tk::dbf::kDeletedFlag); });
}

TABKIT_API int16_t DbfRecall(DbfTable* table, int32_t record)
{
    return tk::GuardStatus([&] { return tk::SetDeletionFlag(table, record, tk::dbf::kLiveFlag); });
}

TABKIT_API int16_t DbfDeleted(DbfTable* table)
{
    return tk::Guard<int16_t>(0, [&] { return int16_t(tk::IsMarkedDeleted(table) ? 1 : 0); });
}

TABKIT_API int16_t DbfMarkAll(DbfTable* table, int32_t flag)
{
    if (table == nullptr || table->recordCount <= 0) return 0;
    return tk::MarkAll(table, flag ? tk::dbf::kDeletedFlag : tk::dbf::kLiveFlag);
}

}  // extern "C"
