// The seam between the table file and the memo files.  Reached only for tables with
// memo fields.  memo_hooks_stub.cpp stands in until memo support exists.
#pragma once

#include <cstdint>

#include "base/status.h"
#include "dbf/table.h"

namespace tk::memo_hooks {

// Opens the memo file `path` of a table with memo fields in the table's open mode
// and loads its header copy; the failure carries the open's status code.
Status OpenFile(DbfTable* table, const char* path, int16_t openMode);
// Creates the first block of a new memo file for a table of `databaseType`; on a
// failure the open that follows reports the memo file's status.
Status CreateFile(const char* memoPath, const char* tablePath, int16_t databaseType,
                  int16_t blockSize);
// Releases the memo header copy and every memo buffer of the table (not the file).
void ReleaseAll(DbfTable* table);
// Fills the attached memo buffers for record n after a move.
void FillBuffers(DbfTable* table, int32_t n);

}  // namespace tk::memo_hooks
