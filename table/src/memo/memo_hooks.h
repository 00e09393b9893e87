// The seam between the table file and the memo files.  Reached only for tables with
// memo fields (FillBuffers: with memo buffers attached).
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
// Fills the attached memo buffers from the record buffer's memo fields after a move to
// record n: each buffer is cleared, then takes at most its size - 1 (and at most
// 32766) text bytes and a NUL; a failed read leaves it cleared.
void FillBuffers(DbfTable* table, int32_t n);

}  // namespace tk::memo_hooks
