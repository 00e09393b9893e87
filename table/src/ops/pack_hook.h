// The automatic pack of DbfCloseAll (ops/close_all.cpp), done by the pack.
#pragma once

#include "dbf/table.h"

namespace tk::pack_hook {

// Packs the table before DbfCloseAll closes it (memo packing off).  The pack may
// reopen the table and then replaces *table by the new handle; a table not opened
// exclusively is left as it was.
void PackBeforeClose(DbfTable** table);

}  // namespace tk::pack_hook
