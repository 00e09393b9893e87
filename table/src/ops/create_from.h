// New tables from the structure of open ones, shared by the copies, the pack and the
// sort.
#pragma once

#include <cstdint>
#include <string>

#include "base/status.h"
#include "dbf/table.h"
#include "ops/opened_table.h"

namespace tk::ops {

// A new, empty table `name` (".Dbf" appended as by the open) of the structure of
// `source`, opened in `openMode`: the source's field descriptors as they are stored
// (names in their case, types, widths and decimals, none of the create's rules for new
// definitions applied) and its record length, so that each of its record images is one
// of the new table; the kind and memo block size follow the source (see DbfCreateFromHandle
// in tabkit.h), and a memo file is made when it has memo fields.  A failure leaves no
// file behind and gives the create's or the open's status.
Status CreateLike(const DbfTable* source, const char* name, int16_t openMode, OpenedTable* out);

// Fails with `refusal` when the table file `path`, or the memo file a table made there
// from `source` would have, is a file `source` holds open (its table, memo or an index
// file): checked before anything is made.
Status CheckNewNames(const DbfTable* source, const std::string& path, int16_t refusal);

// CreateLike in the default open mode; null with the status in *status on failure.
DbfTable* CreateFromHandle(DbfTable* source, const char* name, int16_t* status);

// CreateLike for a table the operation fills itself (the pack's temporary table, the
// sort's temporary): opened exclusively whatever the default open mode.  Fails with -59
// when it cannot be made (-50 when memory ran out).
Status CreateExclusive(DbfTable* source, const char* name, OpenedTable* out);

}  // namespace tk::ops
