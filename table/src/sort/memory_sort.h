// Sorting fixed-size records in a caller's buffer.
#pragma once

#include <cstdint>

#include "base/status.h"
#include "sort/key_compare.h"

namespace tk::sort {

// Sorts `count` records of `layout` in place by key.  The sort is stable, so records
// with equal keys keep their order, and takes O(n log n) whatever the input (sorted,
// reversed, all keys equal).  Fails (-1, NoMemory) when no memory is left for its work
// areas; the records are then unchanged.
Status SortRecordsInMemory(uint8_t* records, size_t count, const RecordLayout& layout);

}  // namespace tk::sort
