// Setting index slots aside (see index_state.h).
#include "ops/index_state.h"

#include "base/c_guard.h"
#include "expr/expr.h"
#include "index/index_api.h"
#include "index/index_block.h"
#include "os/os.h"

namespace tk::ops {

SlotsSuspended::SlotsSuspended(DbfTable* table, int16_t none)
    : table_(table), slotCount_(table->slotCount), currentSlot_(table->currentSlot)
{
    // `none` goes to the slot count alone; the current slot becomes -1 whatever value was passed.
    table->slotCount = none;
    table->currentSlot = -1;
}

SlotsSuspended::~SlotsSuspended()
{
    table_->slotCount = slotCount_;
    table_->currentSlot = currentSlot_;
}

DetachedIndexes::DetachedIndexes(DbfTable* table)
    : from_(table), slotCount_(table->slotCount), currentSlot_(table->currentSlot)
{
    // Takes all slots, not just those below slotCount, and leaves null pointers behind, so closing
    // the table finds no index block to close.
    for (int s = 0; s < kMaxIndexSlots; ++s) blocks_[size_t(s)] = std::move(table->indexes[s]);
    table->slotCount = 0;
    table->currentSlot = -1;
}

DetachedIndexes::~DetachedIndexes()
{
    if (attached_) return;
    // With the origin gone there is no control block to go back to, and the blocks that are still
    // open are closed here.
    if (from_ != nullptr) {
        AttachTo(from_);
        return;
    }
    for (Block& block : blocks_)
        if (block) index::CloseBlock(block.get());
}

void DetachedIndexes::AttachTo(DbfTable* table)
{
    // Set before the loop so that the destructor does not attach a second time.
    attached_ = true;
    for (int s = 0; s < kMaxIndexSlots; ++s) {
        Block& block = blocks_[size_t(s)];
        // A key is compiled for one table. Blocks returning to from_ keep theirs; another table
        // needs its own.
        if (block && block->open() && table != from_) {
            CompiledExpr* key = nullptr;
            if (ExprCompile(table, block->expression.c_str(), &key) >= 0)
                block->keyExpr.reset(key);
            else
                index::CloseBlock(block.get());
        }
        table->indexes[s] = std::move(block);
    }
    table->slotCount = slotCount_;
    table->currentSlot = currentSlot_;
    // The old current slot may be empty or have just been closed over its key, so another is
    // chosen.
    if (currentSlot_ >= 0 &&
        (table->indexes[currentSlot_] == nullptr || !table->indexes[currentSlot_]->open()))
        index::ChooseCurrentAfterClose(table);
}

Status SyncTableFiles(const DbfTable* table)
{
    // A failed flush does not end the pass: the remaining files are still flushed and the failure
    // is returned at the end.
    Status result = os::Flush(table->tableFile.get());
    if (table->memoFile.isOpen() && !os::Flush(table->memoFile.get()).ok()) result = Status::Io();
    for (int s = 0; s < kMaxIndexSlots; ++s)
        if (table->indexes[s] && table->indexes[s]->open() &&
            !os::Flush(table->indexes[s]->handle()).ok())
            result = Status::Io();
    return result;
}

Status RebuildOpenIndexes(DbfTable* table)
{
    // Each rebuild runs guarded: one that runs out of memory fails that index alone.
    Status result = Status::Ok();
    for (int16_t s = 0; s < table->slotCount && s < kMaxIndexSlots; ++s)
        if (table->indexes[s] && table->indexes[s]->open() &&
            GuardStatus([&] { return index::Reindex(table, s); }) != 0)
            result = Status::Fail(TK_ERR_INDEX_WRITE);
    return result;
}

}  // namespace tk::ops
