// Which files a table holds open, by identity (device and inode), so that an operation
// never writes into a file it is reading: a copy onto its own source, a text file over
// the table, its memo file or one of its indexes.
#pragma once

#include <sys/types.h>

#include <optional>

#include "dbf/table.h"
#include "os/os.h"

namespace tk::ops {

struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
};

std::optional<FileId> IdOf(os::FileHandle file);

// True when `id` is the table file, the memo file or an open index file of `table`.
bool HoldsFile(const DbfTable* table, const FileId& id);

// True when the two tables share their table file or their memo file.
bool ShareFiles(const DbfTable* a, const DbfTable* b);

// True for the signatures of tables with a memo file (0x83, 0x8B, 0xF5).
bool HasMemoFile(const DbfTable* table);

}  // namespace tk::ops
