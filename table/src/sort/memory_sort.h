// Sorting fixed-size records in a caller's buffer.
#pragma once

#include <cstdint>

#include "sort/key_compare.h"

namespace tk::sort {

// Sorts `count` records of `layout` in place by key.  The sort is stable, so records
// with equal keys keep their order, and takes O(n log n) whatever the input (sorted,
// reversed, all keys equal).  Returns 0, or -1 when no memory is left for its work
// areas (the records are then unchanged).
int SortRecordsInMemory(uint8_t* records, size_t count, const RecordLayout& layout);

}  // namespace tk::sort
