// The slots of a table: finding, choosing, filling and closing them.
#include <strings.h>

#include <cstring>

#include "index/index_block.h"
#include "tabkit.h"

namespace tk {

void IndexBlockDeleter::operator()(IndexBlock* block) const
{
    delete block;
}

namespace index {

int KindFromName(const char* name)
{
    if (name == nullptr) return TK_INDEX_NDX;
    // Only the last path component names the kind: a directory "books.ntx" does not.
    const char* slash = std::strrchr(name, '/');
    const char* dot = std::strrchr(slash ? slash + 1 : name, '.');
    if (dot == nullptr) return TK_INDEX_NDX;
    char ext[4] = {};
    std::strncpy(ext, dot + 1, 3);
    return strcasecmp(ext, "NTX") == 0 ? TK_INDEX_NTX : TK_INDEX_NDX;
}

IndexBlock* BlockOf(DbfTable* table, int16_t slot)
{
    if (table == nullptr || slot < 0 || slot >= kMaxIndexSlots || slot >= table->slotCount)
        return nullptr;
    return table->indexes[slot].get();
}

IndexBlock* CurrentBlock(DbfTable* table)
{
    if (table == nullptr) return nullptr;
    IndexBlock* block = BlockOf(table, table->currentSlot);
    return (block && block->open()) ? block : nullptr;
}

void CloseBlock(IndexBlock* block)
{
    block->engine.reset();
    block->keyExpr.reset();
    (void)block->file.Reset();
}

void ChooseCurrentAfterClose(DbfTable* table)
{
    table->currentSlot = -1;
    for (int16_t s = 0; s < table->slotCount; ++s) {
        IndexBlock* block = BlockOf(table, s);
        if (block && block->open()) {
            table->currentSlot = s;
            // The new current index never moves from a position it had long ago.  The
            // close itself has succeeded: an index left without a position (no memory)
            // starts its next move from an edge.
            (void)block->engine->Sync(table, *block);
            return;
        }
    }
}

int16_t ChooseSlot(DbfTable* table, int16_t full)
{
    if (table->slotCount <= 0) return 0;
    for (int16_t s = 0; s < table->slotCount && s < kMaxIndexSlots; ++s)
        if (table->indexes[s] == nullptr || !table->indexes[s]->open()) return s;
    if (table->slotCount >= kMaxIndexSlots) return full;
    return table->slotCount;
}

void InstallBlock(DbfTable* table, int16_t slot, IndexBlock&& block)
{
    if (table->slotCount < 0) table->slotCount = 0;
    auto& place = table->indexes[slot];
    if (place == nullptr) place.reset(new IndexBlock);
    *place = std::move(block);
    if (slot >= table->slotCount) table->slotCount = int16_t(slot + 1);
    table->currentSlot = slot;
}

}  // namespace index
}  // namespace tk
