// Laying out the control block of a table for its field descriptors.
#pragma once

#include <vector>

#include "dbf/table.h"

namespace tk {

// Takes the field descriptors of a table whose recordLength is set: sizes `record`
// and `incoming` to recordLength bytes (zero-filled) and places the fields, field i
// starting at 1 + the widths of fields 0 to i - 1.  The widths must fit the record.
// Throws std::bad_alloc when memory runs out.
void TakeFields(DbfTable* table, std::vector<FldDef> fields);

}  // namespace tk
