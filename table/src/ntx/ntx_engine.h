// The .NTX engine: the index engine of kind 1, over the B-tree of ntx_tree.h.  It
// keeps the tree over the slot's file and the index's position between calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "index/index_block.h"
#include "index/index_engine.h"
#include "index/key_form.h"
#include "ntx/ntx_tree.h"

namespace tk::ntx {

class NtxEngine final : public index::IndexEngine {
public:
    Status Open(DbfTable* table, const char* name, IndexBlock& block) override;
    Status Create(DbfTable* table, const char* name, const char* expression, int16_t slot,
                  IndexBlock& block) override;
    void Close() override;
    uint16_t KeyLength(const IndexBlock& block) const override;
    Status Reindex(DbfTable* table, IndexBlock& block) override;

    int16_t Top(DbfTable* table, IndexBlock& block) override;
    int16_t Bottom(DbfTable* table, IndexBlock& block) override;
    int16_t Skip(DbfTable* table, IndexBlock& block, int32_t count) override;
    int32_t Find(IndexBlock& block, const uint8_t* key, int16_t* seekStatus,
                 int32_t recno) override;
    // The seek key is text for every key type: characters, "CCYYMMDD", or a number
    // (as STR or the field gives it, blanks around it allowed), which is sought in its
    // stored form.
    int16_t Seek(DbfTable* table, IndexBlock& block, const void* key) override;
    Status Sync(DbfTable* table, IndexBlock& block) override;

    Status Insert(DbfTable* table, IndexBlock& block, const uint8_t* key, int32_t recno) override;
    Status Delete(DbfTable* table, IndexBlock& block, const uint8_t* key, int32_t recno) override;
    Status Update(DbfTable* table, IndexBlock& block, int32_t recno, const uint8_t* oldKey,
                  const uint8_t* newKey) override;

    // The tree over the slot's file (checks of whole trees, tests and tools).
    Tree& tree() { return *tree_; }

private:
    // Takes `file` (an opened index file), checks its header and compiles its key
    // into `block`.
    Status OpenInto(DbfTable* table, os::File file, const std::string& path, IndexBlock& block);
    int16_t LoadCursorRecord(DbfTable* table);

    std::optional<Tree> tree_;
    Cursor cursor_;
};

// Fills the index file `file` (at `indexPath`; emptied here once the keys are in)
// with the keys of every record, laid out with `shape` (key length, item size, max;
// its root and page count are set here).  The caller holds the table's file lock and
// has reloaded the record count.  The record buffer and record number are restored
// afterwards.  Fails with -50 or -114.
Status Build(DbfTable* table, os::FileHandle file, const std::string& indexPath, Header shape,
             const index::KeyForm& form, const CompiledExpr* key);

// The bytes of items a rebuild sorts in memory before it goes through work files
// (tests lower it to reach the work files with small tables).  Returns the old value.
size_t SetRebuildSortBudget(size_t bytes);

}  // namespace tk::ntx
