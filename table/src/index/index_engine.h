// The engine of one index kind, owned by the slot it serves.  The index layer checks
// slots and hands each operation to the slot's engine; an engine keeps whatever
// position it needs between calls (the .NDX engine its tree and cursor).
//
// Moves load the record they reach into the table's record buffer and give the
// results of tabkit.h (0, a SkipStatus or SeekStatus, or a failure); key changes work
// on index pages only and leave the record buffer as it is.
#pragma once

#include <cstdint>
#include <memory>

#include "base/status.h"
#include "dbf/table.h"

struct IndexBlock;

namespace tk::index {

class IndexEngine {
public:
    virtual ~IndexEngine() = default;

    // Opens the index `name` (the kind's default extension added, found in any case)
    // into `block`, whose engine this becomes.  -117, -119 or -116 on failure.
    virtual Status Open(DbfTable* table, const char* name, IndexBlock& block) = 0;
    // Builds a new index of `expression` over every record into `block`.  `slot` is
    // the slot it is to go in, or the status of a table whose slots are all taken,
    // reported once the key has been checked.  Nothing on disk changes on failure.
    virtual Status Create(DbfTable* table, const char* name, const char* expression, int16_t slot,
                          IndexBlock& block) = 0;
    // Forgets the engine's position (the slot is closing, or its file was rebuilt).
    virtual void Close() = 0;
    virtual uint16_t KeyLength(const IndexBlock& block) const = 0;
    // Rebuilds the index in place from every record, under the table's file lock.
    virtual Status Reindex(DbfTable* table, IndexBlock& block) = 0;

    virtual int16_t Top(DbfTable* table, IndexBlock& block) = 0;
    virtual int16_t Bottom(DbfTable* table, IndexBlock& block) = 0;
    virtual int16_t Skip(DbfTable* table, IndexBlock& block, int32_t count) = 0;
    // Puts the engine's position on the entry of `key` and `recno` (0: the first of
    // the key); the record found, or a failure, with the SeekStatus in *seekStatus.
    virtual int32_t Find(IndexBlock& block, const uint8_t* key, int16_t* seekStatus,
                         int32_t recno) = 0;
    // A seek key: the text for a character index, an 8-byte double otherwise.
    virtual int16_t Seek(DbfTable* table, IndexBlock& block, const void* key) = 0;
    // Puts the position on the table's current record as it is stored, leaving the
    // record buffer as it is.  Fails only when memory runs out (-50), leaving the
    // engine without a position.
    virtual Status Sync(DbfTable* table, IndexBlock& block) = 0;

    virtual Status Insert(DbfTable* table, IndexBlock& block, const uint8_t* key,
                          int32_t recno) = 0;
    virtual Status Delete(DbfTable* table, IndexBlock& block, const uint8_t* key,
                          int32_t recno) = 0;

    // Takes the index's write lock and keeps it across the key changes that follow (the
    // changes of a whole record write), which then take it no more; holds nest, and
    // each pairs with one ReleaseWrites.  -51 for a read-only table or a lock refused.
    virtual Status HoldWrites(DbfTable* table, IndexBlock& block) = 0;
    virtual void ReleaseWrites() = 0;
};

// A new engine for index kind `kind` (0 .NDX, 1 .NTX); nullptr for any other kind,
// which the layer reports as -116.  Defined above the engines (table_api/).
std::unique_ptr<IndexEngine> MakeEngine(int kind);

}  // namespace tk::index
