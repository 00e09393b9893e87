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

}  // namespace tk::record_keys
