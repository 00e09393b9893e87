// The control block of one index slot, and the checks on slot numbers that every
// index operation starts with.  A block owns its file, its compiled key and its
// engine; closing a slot releases all three.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dbf/table.h"
#include "expr/expr.h"
#include "index/index_engine.h"
#include "os/file_handle.h"

namespace tk::index {

struct ExprDeleter {
    void operator()(CompiledExpr* expr) const { ExprFree(expr); }
};
// A key expression compiled against the table, freed with its owner.
using CompiledKey = std::unique_ptr<CompiledExpr, ExprDeleter>;

}  // namespace tk::index

struct IndexBlock {
    uint8_t kind = 0;                                // IndexKind of the slot: 0 .NDX, 1 .NTX
    int16_t numericKey = 0;                          // 1: keys and seek keys are 8-byte doubles
    tk::os::File file;                               // not valid: the slot is closed
    char keyType = 0;                                // 'C', 'N' or 'D', from the compiled key
    uint16_t keyLength = 0;                          // bytes of a stored key
    uint16_t decimals = 0;                           // of an .NTX numeric key
    tk::index::CompiledKey keyExpr;                  // the key compiled against the table
    std::string path;                                // the index file as opened
    std::string expression;                          // the key expression text of the file
    std::unique_ptr<tk::index::IndexEngine> engine;  // the engine of `kind` over `file`
    // The file's device and inode, kept for the handle `identified` by the record
    // writers, which take the write bytes of several indexes in this order.
    tk::os::FileHandle identified = tk::os::kNoFile;
    uint64_t device = 0;
    uint64_t inode = 0;

    bool open() const { return file.isOpen(); }
    tk::os::FileHandle handle() const { return file.get(); }
};

namespace tk::index {

// The block of slot s when s lies in 0..15 and below the slot count; nullptr else.
IndexBlock* BlockOf(DbfTable* table, int16_t slot);
// The block of the current slot when it is open; nullptr else.
IndexBlock* CurrentBlock(DbfTable* table);

// Releases the slot's engine, compiled key and file; the block stays for reuse.
void CloseBlock(IndexBlock* block);

// Makes the lowest-numbered open slot current (or -1) after the current one closed,
// and puts that index's cursor on the table's current record.
void ChooseCurrentAfterClose(DbfTable* table);

// Chooses the slot for an open or create: the lowest closed one, else the next free
// one; `full` when all 16 are taken.  Changes nothing.
int16_t ChooseSlot(DbfTable* table, int16_t full);
// Moves `block` into `slot`, reusing a closed block there, and makes it current.
void InstallBlock(DbfTable* table, int16_t slot, IndexBlock&& block);

// The kind a file name implies: 1 when the extension of its last path component
// begins with "NTX" in any case, else 0.
int KindFromName(const char* name);

}  // namespace tk::index
