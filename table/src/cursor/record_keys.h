// Keys as the record writers hand them to the index hooks: the evaluated key in its
// stored form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/status.h"
#include "dbf/table.h"

namespace tk::record_keys {

using Key = std::vector<uint8_t>;

// Slot s's key of the record buffer as record n (RECNO() gives n); empty when the
// slot has no compiled key or the evaluation fails.
Key KeyOf(DbfTable* table, int16_t slot, int32_t n);

// Inserts, into every open slot, the keys of the record buffer as each of the records
// first to first + count - 1 in turn.  The current slot is kept; a failed evaluation
// or insertion is reported once every slot has had its keys.
Status InsertKeys(DbfTable* table, int32_t first, int32_t count);

}  // namespace tk::record_keys
