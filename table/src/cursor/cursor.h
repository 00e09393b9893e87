// The record cursor's moves: the bodies of DbfTop, DbfBottom, DbfSkip and DbfRefresh,
// which the rest of the engine calls by these names (DbfGo's body is RecordGo of
// dbf/table.h, which the index layer below needs too).
#pragma once

#include <cstdint>

#include "base/status.h"
#include "dbf/table.h"

namespace tk::cursor {

// The first record in the current order that SET DELETED lets through; an empty
// table gives success with no record.  Fails with the index's status when the index
// move fails.
Status Top(DbfTable* table);
// The last such record.
Status Bottom(DbfTable* table);
// Moves by `count` records in the current order, past hidden ones; TK_SKIP_* of tabkit.h.
SkipStatus Skip(DbfTable* table, int32_t count);
// Re-reads the header and the current record.
Status Refresh(DbfTable* table);

}  // namespace tk::cursor
