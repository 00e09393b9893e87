// Making and releasing the control block of a table and the buffers hanging from it.
#pragma once

#include "dbf/table.h"

namespace tk {

// A zero-initialised control block from the engine's allocator, or null.
DbfTable* NewTable();
// Allocates `fields`, `record`, `incoming` and `fieldData` for `fieldCount` fields and a record
// of `recordLength` bytes; 0 or failure.
int AllocTableBuffers(DbfTable* table, int16_t fieldCount);
// Points fieldData at each field's first byte: field i starts at 1 + the widths of
// fields 0 to i - 1.
void SetFieldPointers(DbfTable* table);
// Closes the memo file if one is open and releases what memo support holds.
void ReleaseMemo(DbfTable* table);
// Releases the buffers and the block itself (files must already be closed).
void FreeTable(DbfTable* table);

}  // namespace tk
