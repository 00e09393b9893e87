// The control block of one index slot, and the checks on slot numbers that every
// index operation starts with.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ndx/ndx_tree.h"
#include "os/os.h"
#include "dbf/table.h"

struct CompiledExpr;

struct IndexBlock {
    uint8_t kind = 0;                         // IndexKind of the slot: 0 .NDX, 1 .NTX
    int16_t numericKey = 0;                   // 1: keys and seek keys are 8-byte doubles
    tk::os::FileHandle handle = tk::os::kNoFile;  // kNoFile: the slot is closed
    char keyType = 0;                         // 'C', 'N' or 'D', from the compiled key
    uint16_t keyLength = 0;                   // bytes of a stored key
    CompiledExpr* keyExpr = nullptr;          // the key compiled against the table
    std::string path;                         // the index file as opened
    std::string expression;                   // the key expression text of the file
    tk::ndx::Cursor cursor;                   // the index's position between calls
    std::unique_ptr<tk::ndx::Tree> tree;      // the .NDX engine over `handle`

    bool open() const { return handle != tk::os::kNoFile; }
};

namespace tk::index {

// The block of slot s when s lies in 0..15 and below the slot count; nullptr else.
IndexBlock* BlockOf(DbfTable* table, int16_t slot);
// The block of the current slot when it is open; nullptr else.
IndexBlock* CurrentBlock(DbfTable* table);

// Frees the slot's compiled key and closes its file; the block stays for reuse.
void CloseBlock(IndexBlock* block);

// Makes the lowest-numbered open slot current (or -1) after the current one closed,
// and puts that index's cursor on the table's current record.
void ChooseCurrentAfterClose(DbfTable* table);

}  // namespace tk::index
