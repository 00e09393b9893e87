// Sorting a file of fixed-size records that need not fit in memory: runs sorted in
// memory, then merged pairwise (each pass halves the number of runs) into the output.
// Work files lie in a directory the caller names and are removed on every path.  The
// table sort (DbfSort) sorts its records with it; index builds use the entry sorter
// (entry_sort.h).
#pragma once

#include <cstdint>
#include <string>

#include "base/status.h"
#include "os/os.h"
#include "sort/key_compare.h"

namespace tk::sort {

// The smallest buffer the merge can work with: two input areas and an output area of
// at least one record each, rounded to whole quarters.
inline constexpr size_t kMinBufferRecords = 4;

// Merges two sorted runs (aBytes of `a` and bBytes of `b`, both from offset 0) into
// `out` from offset 0.  Equal keys keep the first run's record first, so merging
// runs in input order keeps the sort stable.  Fails (-1) when a read or write fails
// (Io), no memory is left for the buffer (NoMemory) or it holds no record (Invalid).
Status MergeRuns(os::FileHandle a, uint64_t aBytes, os::FileHandle b, uint64_t bBytes,
                 os::FileHandle out, size_t bufferBytes, const RecordLayout& layout);

// Sorts the whole of `input` into `output` (written from offset 0; the caller sizes or
// truncates it).  bufferBytes bounds the memory used; it must hold at least
// kMinBufferRecords records.  Fails (-1) on a read, a write or a work file (Io), for
// want of memory (NoMemory), or for a layout, buffer or input that is not a whole
// number of records (Invalid).
Status SortFile(os::FileHandle input, os::FileHandle output, size_t bufferBytes,
                const RecordLayout& layout, const std::string& workDirectory);

// The named forms: sort the file `inputPath` into a new file `outputPath`, which is
// replaced only when the sort has succeeded; merge two named runs into `outputPath`.
// Both fail with -1, as the sort and the merge do (an input that cannot be opened: Io).
Status SortRecordFile(const char* inputPath, const char* outputPath, size_t bufferBytes,
                      const RecordLayout& layout);
Status MergeRunFiles(const char* firstPath, const char* secondPath, const char* outputPath,
                     size_t bufferBytes, const RecordLayout& layout);

}  // namespace tk::sort
