// File identities of open tables (see table_files.h).
#include "ops/table_files.h"

#include <sys/stat.h>

#include "dbf/header.h"
#include "index/index_block.h"

namespace tk::ops {

// Empty for kNoFile or a failed fstat, so callers must not take two empty results for one file.
std::optional<FileId> IdOf(os::FileHandle file)
{
    struct stat st {};
    if (file == os::kNoFile || ::fstat(file, &st) != 0) return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

bool HoldsFile(const DbfTable* table, const FileId& id)
{
    // An empty optional never equals a plain FileId, so a file that cannot be identified counts as
    // no match.
    if (IdOf(table->tableFile.get()) == id) return true;
    if (table->memoFile.isOpen() && IdOf(table->memoFile.get()) == id) return true;
    for (const auto& block : table->indexes)
        if (block && block->open() && IdOf(block->handle()) == id) return true;
    return false;
}

bool ShareFiles(const DbfTable* a, const DbfTable* b)
{
    if (a == b) return true;
    const auto table = IdOf(b->tableFile.get());
    // Two empty optionals compare equal, so b's identity must exist before the comparison means
    // anything.
    if (table && IdOf(a->tableFile.get()) == table) return true;
    if (!a->memoFile.isOpen() || !b->memoFile.isOpen()) return false;
    const auto memo = IdOf(b->memoFile.get());
    return memo && IdOf(a->memoFile.get()) == memo;
}

bool HasMemoFile(const DbfTable* table)
{
    // Unsigned, 0x83 is 131; as a signed byte it would be -125.
    const uint8_t s = uint8_t(table->signature);
    return s == dbf::kSigDb3Memo || s == dbf::kSigDb4Memo || s == dbf::kSigFoxMemo;
}

}  // namespace tk::ops
