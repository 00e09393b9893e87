// Moving the record cursor: to a record, by records, to the top and the bottom, in
// natural order or in the order of the current index.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "base/c_guard.h"
#include "cursor/cursor.h"
#include "dbf/header.h"
#include "dbf/table.h"
#include "index/index_hooks.h"
#include "memo/memo_hooks.h"
#include "settings/settings.h"

namespace tk {
namespace {

bool IsDeleted(const DbfTable* table)
{
    return table->record.data()[0] == dbf::kDeletedFlag;
}
bool HidesCurrent(const DbfTable* table)
{
    return settings::Deleted() && !table->noRecord && IsDeleted(table);
}

// Past the last record: the buffer is blanked and holds no record.
void BlankPastEnd(DbfTable* table)
{
    std::memset(table->record.data(), ' ', size_t(uint16_t(table->recordLength)));
    table->noRecord = true;
}

// Loads record n and puts the current index's cursor on it.  The record is read into
// the spare buffer and traded with the record buffer only for the key's evaluation
// and search, so that a failure there (out of memory) trades them back: the move
// fails with the buffer and the position as they were.
Status LoadInIndexOrder(DbfTable* table, int32_t n)
{
    const int16_t length = index_hooks::KeyLength(table, table->currentSlot);
    const size_t recordLength = size_t(uint16_t(table->recordLength));
    if (length <= 0 || table->incoming.size() < recordLength)
        return RecordLoad(table, n) == n ? Status::Ok() : Status::Fail();
    std::vector<uint8_t> key;
    try {
        key.resize(size_t(length) + 1);
    } catch (const std::bad_alloc&) {
        return Status::NoMemory();
    }
    if (!RecordFetch(table, n, table->incoming.data())) return Status::Fail();
    uint8_t* record = table->record.data();
    uint8_t* other = table->incoming.data();
    std::swap_ranges(record, record + recordLength, other);
    const int32_t recno = table->recno;
    const bool noRecord = table->noRecord;
    table->recno = n;
    table->noRecord = false;
    try {
        if (index_hooks::EvaluateKey(table, table->currentSlot, n, key.data(), int16_t(key.size()))
                .ok()) {
            int16_t seekStatus = 0;
            index_hooks::FindKey(table, 1, key.data(), &seekStatus, n);
        }
    } catch (const std::bad_alloc&) {
        std::swap_ranges(record, record + recordLength, other);
        table->recno = recno;
        table->noRecord = noRecord;
        return Status::NoMemory();
    }
    return Status::Ok();
}

// One natural-order step for DbfSkip.
SkipStatus NaturalSkipStep(DbfTable* table, int32_t step)
{
    const int64_t target = int64_t(table->recno) + step;
    if (target > table->recordCount) (void)HeaderReload(table);
    if (target > table->recordCount) {
        if (!cursor::Bottom(table).ok()) return TK_SKIP_FAILED;
        BlankPastEnd(table);
        return TK_SKIP_BOTTOM;
    }
    if (target < 1) return cursor::Top(table).ok() ? TK_SKIP_TOP : TK_SKIP_FAILED;
    return RecordGo(table, int32_t(target)) == target ? TK_SKIP_MOVED : TK_SKIP_FAILED;
}

SkipStatus IndexSkipStep(DbfTable* table, int32_t step)
{
    SkipStatus status = index_hooks::Skip(table, step);
    if (status == TK_SKIP_TOP) return cursor::Top(table).ok() ? TK_SKIP_TOP : TK_SKIP_FAILED;
    if (status == TK_SKIP_BOTTOM)
        return cursor::Bottom(table).ok() ? TK_SKIP_BOTTOM : TK_SKIP_FAILED;
    return status;
}

// One natural-order step for SkipUndeleted: it never moves past either end.
SkipStatus UndeletedStep(DbfTable* table, int32_t step)
{
    const int64_t target = int64_t(table->recno) + step;
    if (target < 1) return TK_SKIP_TOP;
    if (target > table->recordCount) (void)HeaderReload(table);
    if (target > table->recordCount) {
        BlankPastEnd(table);
        return TK_SKIP_BOTTOM;
    }
    return RecordGo(table, int32_t(target)) == target ? TK_SKIP_MOVED : TK_SKIP_FAILED;
}

}  // namespace

int32_t RecordGo(DbfTable* table, int32_t n)
{
    if (table->currentSlot >= 0) {
        if (!LoadInIndexOrder(table, n).ok()) return -1;
    } else if (RecordLoad(table, n) != n) {
        return -1;
    }
    if (!table->memoBuffers.empty()) memo_hooks::FillBuffers(table, n);
    return n;
}

SkipStatus SkipUndeleted(DbfTable* table, int32_t step)
{
    const int32_t further = step > 0 ? 1 : -1;
    for (int32_t move = step;; move = further) {
        SkipStatus status =
            table->currentSlot >= 0 ? index_hooks::Skip(table, move) : UndeletedStep(table, move);
        if (status == TK_SKIP_MOVED && HidesCurrent(table)) continue;
        // Stopped at an end on a hidden record: there is no visible record, and the
        // hidden one must not pass for one.
        if (HidesCurrent(table)) BlankPastEnd(table);
        return status;
    }
}

SkipStatus cursor::Skip(DbfTable* table, int32_t count)
{
    const int32_t further = count > 0 ? 1 : -1;
    for (int32_t move = count;; move = further) {
        SkipStatus status =
            table->currentSlot >= 0 ? IndexSkipStep(table, move) : NaturalSkipStep(table, move);
        if (status != TK_SKIP_MOVED || !HidesCurrent(table)) return status;
    }
}

Status cursor::Top(DbfTable* table)
{
    if (table->recordCount <= 0) (void)HeaderReload(table);
    if (table->recordCount <= 0) {
        table->noRecord = true;
        return Status::Ok();
    }
    if (table->currentSlot >= 0) {
        if (const int16_t code = index_hooks::Top(table); code != 0) return Status::Fail(code);
    } else if (RecordGo(table, 1) != 1) {
        return Status::Fail();
    }
    if (HidesCurrent(table) && SkipUndeleted(table, +1) == TK_SKIP_FAILED) return Status::Fail();
    return Status::Ok();
}

Status cursor::Bottom(DbfTable* table)
{
    if (table->slotCount > 0 && table->currentSlot >= 0 && table->currentSlot < table->slotCount) {
        if (const int16_t code = index_hooks::Bottom(table); code != 0) return Status::Fail(code);
    } else if (const int32_t last = table->recordCount;
               last <= 0 || RecordGo(table, last) != last) {
        return Status::Fail();
    }
    if (HidesCurrent(table) && SkipUndeleted(table, -1) == TK_SKIP_FAILED) return Status::Fail();
    return Status::Ok();
}

Status cursor::Refresh(DbfTable* table)
{
    TK_TRY(HeaderReload(table));
    return RecordGo(table, table->recno) == table->recno ? Status::Ok() : Status::Fail();
}

}  // namespace tk

extern "C" {

TABKIT_API int32_t DbfGo(DbfTable* table, int32_t record)
{
    return tk::Guard<int32_t>(-1, [&] { return tk::RecordGo(table, record); });
}

TABKIT_API SkipStatus DbfSkip(DbfTable* table, int32_t count)
{
    return tk::Guard<SkipStatus>(TK_SKIP_FAILED, [&] { return tk::cursor::Skip(table, count); });
}

TABKIT_API int16_t DbfTop(DbfTable* table)
{
    return tk::GuardStatus([&] { return tk::cursor::Top(table); });
}
TABKIT_API int16_t DbfBottom(DbfTable* table)
{
    return tk::GuardStatus([&] { return tk::cursor::Bottom(table); });
}

TABKIT_API int32_t DbfRecno(DbfTable* table)
{
    return tk::Guard<int32_t>(-1, [&] { return table->recno; });
}

TABKIT_API int32_t DbfReccount(DbfTable* table)
{
    return tk::Guard<int32_t>(-1, [&] { return table->recordCount; });
}

TABKIT_API int16_t DbfRefresh(DbfTable* table)
{
    return tk::GuardStatus([&] { return tk::cursor::Refresh(table); });
}

}  // extern "C"
