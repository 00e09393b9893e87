// The seam between the record cursor and the index layer (index_hooks.cpp hands each
// call to the engine of the slot's kind).  The cursor calls these only while the table
// has index slots (slotCount > 0, or currentSlot >= 0); a table without indexes, or one
// whose index maintenance is suspended for a bulk rewrite, never reaches them.
#pragma once

#include <cstdint>

#include "base/status.h"
#include "dbf/table.h"

namespace tk::index_hooks {

// Key length of the slot's compiled key expression; 0 when the slot has none.
int16_t KeyLength(DbfTable* table, int16_t slot);
// Evaluates the slot's key for the record buffer, as record n (what RECNO() gives),
// into `out` (capacity bytes, at least KeyLength + 1).  `recno` is left as it was.
Status EvaluateKey(DbfTable* table, int16_t slot, int32_t n, uint8_t* out, int16_t capacity);
// Makes slot s current without repositioning; s < 0 selects natural order.  Fails
// with -1 for a slot out of range (or natural order without indexes), -115 for an
// empty slot.
Status Select(DbfTable* table, int16_t slot);
// Puts the current index's cursor on the entry of `key` and record `recno`.
int32_t FindKey(DbfTable* table, int16_t restart, const uint8_t* key, int16_t* seekStatus,
                int32_t recno);
// Key changes of the current index.  They work on index pages only and leave the
// record buffer as it is, so a record write can go on to the next index at once.
// They fail with -1 when no index is current, else with the engine's status (an
// insert of an entry already there as Duplicate, a delete of a missing one as NotFound).
Status InsertKey(DbfTable* table, const uint8_t* key, int32_t recno);
Status DeleteKey(DbfTable* table, const uint8_t* key, int32_t recno);
// Movement on the current index; they load the record they reach.
int16_t Top(DbfTable* table);
int16_t Bottom(DbfTable* table);
int16_t Skip(DbfTable* table, int32_t count);
// Closes every slot and frees every block (slotCount 0, currentSlot -1 afterwards).
void CloseAll(DbfTable* table);

}  // namespace tk::index_hooks
