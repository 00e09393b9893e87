// Keys as the record writers hand them to the index hooks: the evaluated key, then
// the record number in four little-endian bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/status.h"
#include "dbf/table.h"

namespace tk::record_keys {

inline constexpr size_t kRecnoSize = 4;

using Key = std::vector<uint8_t>;

// Slot s's key of the record buffer as record n (RECNO() gives n), followed by n;
// empty when the slot has no compiled key or the evaluation fails.
Key KeyOf(DbfTable* table, int16_t slot, int32_t n);

}  // namespace tk::record_keys
