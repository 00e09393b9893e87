// The bodies of the exported index functions that the engine itself needs: the
// record cursor's moves in index order, the close of a table's indexes and the
// rebuild of the table operations.
#pragma once

#include <cstdint>

#include "base/status.h"
#include "dbf/table.h"

namespace tk::index {

// Moves on the current index (IndexTop, IndexBottom, IndexSkip): the record reached is
// loaded.  -115 when no index is current, -1 without a table.
int16_t Top(DbfTable* table);
int16_t Bottom(DbfTable* table);
SkipStatus Skip(DbfTable* table, int32_t count);

// Opens or creates an index into a slot (IndexOpen, IndexCreate): the slot, or a
// negative status.
int16_t Open(DbfTable* table, const char* name, int16_t kind);
int16_t Create(DbfTable* table, const char* name, const char* expression, int16_t kind);

// Closes every slot and frees every block (IndexCloseAll): slotCount 0, currentSlot -1.
void CloseAll(DbfTable* table);

// Rebuilds slot s from the table (IndexReindex): -1 for a slot outside the slots in
// use, -115 for a closed one, else the engine's status.
Status Reindex(DbfTable* table, int16_t slot);

}  // namespace tk::index
