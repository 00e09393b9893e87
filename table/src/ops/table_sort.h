// The table sort's memory: the bytes of sort records it keeps before it sorts through
// work files (32 MiB).  Tests lower it to reach the work files with small tables.
#pragma once

#include <cstddef>

namespace tk::ops {

// Sets the budget; returns the previous one.
size_t SetTableSortBudget(size_t bytes);

}  // namespace tk::ops
