// New tables from the structure of open ones, shared by the copies, the pack and the
// sort.
#pragma once

#include <cstdint>

#include "base/status.h"
#include "dbf/table.h"
#include "ops/opened_table.h"

namespace tk::ops {

// A new, empty table `name` (opened in the default open mode) with the fields, the
// kind and the memo block size of `source`, made from a copy of its field definitions.
// Null with the create's status in *status on failure.
DbfTable* CreateFromHandle(DbfTable* source, const char* name, int16_t* status);

// CreateFromHandle for a table the operation fills itself (the pack's temporary table,
// the sort's destination): opened exclusively whatever the default open mode.  Fails
// with -59 when it cannot be made or its records would not have the source's length
// (a width the create does not take, such as C 255).
Status CreateExclusive(DbfTable* source, const char* name, OpenedTable* out);

}  // namespace tk::ops
