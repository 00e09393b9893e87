// Opening, creating and closing tables: the bodies of DbfOpen, DbfCreateFile and
// DbfClose, which the table operations call by these names.
#pragma once

#include <cstdint>

#include "base/status.h"
#include "dbf/table.h"

namespace tk::table_api {

// Opens the table `name` (".DBF" added when it has no extension) in `openMode`.  On
// success *out is the new handle, registered for DbfCloseAll; on failure it is null.
Status Open(const char* name, int16_t openMode, DbfTable** out);

// Makes a table of `fieldCount` definitions (checked, and cut to the widths their
// types allow, written back into `fields`) and its memo file when a field needs one,
// then opens it in the default open mode into *out (null on failure).
Status Create(const char* name, int16_t fieldCount, FldDef* fields, int16_t databaseType,
              int16_t memoBlockSize, DbfTable** out);

// Writes the header when the table changed, closes its indexes, memo file and table
// file and frees the handle, whatever fails; a failed write or close is reported.
Status Close(DbfTable* table);

}  // namespace tk::table_api
