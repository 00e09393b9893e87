// The index slots of a table set aside while a bulk operation reads or replaces it:
// with no slot in use the cursor reads in physical order and no record write reaches
// an index.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "dbf/table.h"

namespace tk::ops {

// Sets the slot count and the current slot to `none` for the life of the object and
// puts them back when it goes; the blocks stay in the control block.
class SlotsSuspended {
public:
    SlotsSuspended(DbfTable* table, int16_t none);
    ~SlotsSuspended();
    SlotsSuspended(const SlotsSuspended&) = delete;
    SlotsSuspended& operator=(const SlotsSuspended&) = delete;

private:
    DbfTable* table_;
    int16_t slotCount_;
    int16_t currentSlot_;
};

// The index blocks taken out of a control block that is about to close, so that closing
// it leaves their files open.  They go back into the control block they came from when
// the object goes, unless AttachTo gave them to another one or OriginClosed says that
// the first is gone (they are then closed).
class DetachedIndexes {
public:
    explicit DetachedIndexes(DbfTable* table);
    ~DetachedIndexes();
    DetachedIndexes(const DetachedIndexes&) = delete;
    DetachedIndexes& operator=(const DetachedIndexes&) = delete;

    void OriginClosed() { from_ = nullptr; }
    // Puts the blocks into `table` in their old slots, with the old current slot, and
    // compiles their keys for it again; a slot whose key no longer compiles is closed.
    void AttachTo(DbfTable* table);

private:
    using Block = std::unique_ptr<IndexBlock, IndexBlockDeleter>;
    DbfTable* from_;
    bool attached_ = false;
    std::array<Block, kMaxIndexSlots> blocks_;
    int16_t slotCount_;
    int16_t currentSlot_;
};

// Forces the table file, its memo file and every open index file to disk (fsync), so
// that an operation's intent file is removed only once its result is durable.
Status SyncTableFiles(const DbfTable* table);

// Rebuilds every open index of `table` from its records; fails with -114 when one of
// them could not be rebuilt (the others are rebuilt all the same).
Status RebuildOpenIndexes(DbfTable* table);

}  // namespace tk::ops
