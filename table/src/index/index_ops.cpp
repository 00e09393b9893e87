/*
 * Maps an index kind to its table of operations and manages the slots that hold a table's index
 * blocks. ChooseSlot only picks a slot and InstallBlock then fills it and makes it current, so a
 * failure between the two leaves the table as it was. CloseBlock empties a block without removing
 * it from its slot, which lets ChooseSlot offer that slot again and InstallBlock reuse the block.
 */
#include "index/index_ops.h"

#include <strings.h>

#include <cstring>
#include <new>

#include "expr/expr.h"
#include "index/index_block.h"
#include "tabkit.h"

namespace tk::index {

namespace {

// .NTX indexes come with their own engine; until then every operation on the kind
// reports it as unsupported.
int16_t NtxOpen(DbfTable*, const char*) { return TK_ERR_INDEX_KIND; }
int16_t NtxCreate(DbfTable*, const char*, const char*) { return TK_ERR_INDEX_KIND; }
int16_t NtxSlot(DbfTable*, int16_t) { return TK_ERR_INDEX_KIND; }
int16_t NtxKeyLength(DbfTable*, int16_t) { return 0; }
int16_t NtxMove(DbfTable*) { return TK_ERR_INDEX_KIND; }
int16_t NtxSkip(DbfTable*, int32_t) { return TK_ERR_INDEX_KIND; }
int16_t NtxUpdate(DbfTable*, int32_t, const uint8_t*, const uint8_t*) { return TK_ERR_INDEX_KIND; }
int32_t NtxFind(DbfTable*, int16_t, const uint8_t*, int16_t*, int32_t) { return TK_ERR_FAILED; }
int16_t NtxKey(DbfTable*, const uint8_t*, int32_t) { return TK_ERR_INDEX_KIND; }
int16_t NtxSeek(DbfTable*, const void*) { return TK_ERR_INDEX_KIND; }

// The initialisers are positional and must follow the field order of IndexOps. NtxSlot stands for
// close and reindex, NtxMove for bottom and top, NtxKey for insertKey and deleteKey.
const IndexOps kNtxOps = {NtxOpen, NtxCreate, NtxSlot, NtxKeyLength, NtxSlot, NtxMove, NtxMove,
                          NtxSkip, NtxUpdate, NtxFind, NtxKey,       NtxKey,  NtxSeek};

}  // namespace

const IndexOps* OpsFor(int kind)
{
    if (kind == TK_INDEX_NDX) return &kNdxOps;
    if (kind == TK_INDEX_NTX) return &kNtxOps;
    return nullptr;
}

int KindFromName(const char* name)
{
    if (name == nullptr) return TK_INDEX_NDX;
    // Only the last path component names the kind: a directory "books.ntx" does not.
    const char* slash = std::strrchr(name, '/');
    const char* dot = std::strrchr(slash ? slash + 1 : name, '.');
    if (dot == nullptr) return TK_INDEX_NDX;
    char ext[4] = {};
    // Three characters are copied and the zeroed fourth ends the string, so "a.ntx2" also counts
    // as .NTX.
    std::strncpy(ext, dot + 1, 3);
    return strcasecmp(ext, "NTX") == 0 ? TK_INDEX_NTX : TK_INDEX_NDX;
}

IndexBlock* BlockOf(DbfTable* table, int16_t slot)
{
    if (table == nullptr || slot < 0 || slot >= kMaxIndexSlots || slot >= table->slotCount) return nullptr;
    return table->indexes[slot];
}

IndexBlock* CurrentBlock(DbfTable* table)
{
    if (table == nullptr) return nullptr;
    IndexBlock* block = BlockOf(table, table->currentSlot);
    // A closed block stays in its slot, so a non-null pointer alone does not mean a usable index.
    return (block && block->open()) ? block : nullptr;
}

void CloseBlock(IndexBlock* block)
{
    ExprFree(block->keyExpr);
    block->keyExpr = nullptr;
    block->tree.reset();
    if (block->handle != os::kNoFile) os::CloseFile(block->handle);
    // Forgetting the handle keeps a second call from closing a descriptor number the system may
    // have reused.
    block->handle = os::kNoFile;
    block->cursor.Reset();
}

int16_t ChooseSlot(DbfTable* table, int16_t full)
{
    if (table->slotCount <= 0) return 0;
    // With slots 0 and 2 open and slot 1 closed, this gives 1; with all three open, the result is
    // 3.
    for (int16_t s = 0; s < table->slotCount && s < kMaxIndexSlots; ++s)
        if (table->indexes[s] == nullptr || !table->indexes[s]->open()) return s;
    if (table->slotCount >= kMaxIndexSlots) return full;
    return table->slotCount;
}

bool InstallBlock(DbfTable* table, int16_t slot, IndexBlock&& block)
{
    if (table->slotCount < 0) table->slotCount = 0;
    IndexBlock*& place = table->indexes[slot];
    if (place == nullptr) {
        place = new (std::nothrow) IndexBlock;
        // The caller still owns the block here, and currentSlot has not moved.
        if (place == nullptr) return false;
    }
    *place = std::move(block);
    // Filling slot 2 of a two-slot table raises the count to 3; reusing slot 0 leaves it alone.
    if (slot >= table->slotCount) table->slotCount = int16_t(slot + 1);
    table->currentSlot = slot;
    return true;
}

}  // namespace tk::index
