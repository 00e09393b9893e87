// The operations every index kind provides, and the table that picks them by kind.
// Operations on "the table" work on its current slot; the dispatcher has checked
// that slot before the call.
#pragma once

#include <cstdint>

#include "dbf/table.h"

namespace tk::index {

struct IndexOps {
    int16_t (*open)(DbfTable* table, const char* name);
    int16_t (*create)(DbfTable* table, const char* name, const char* expression);
    int16_t (*close)(DbfTable* table, int16_t slot);
    int16_t (*keyLength)(DbfTable* table, int16_t slot);
    int16_t (*reindex)(DbfTable* table, int16_t slot);
    int16_t (*bottom)(DbfTable* table);
    int16_t (*top)(DbfTable* table);
    int16_t (*skip)(DbfTable* table, int32_t count);
    int16_t (*updateKey)(DbfTable* table, int32_t recno, const uint8_t* oldKey, const uint8_t* newKey);
    int32_t (*findKey)(DbfTable* table, int16_t restart, const uint8_t* key, int16_t* seekStatus,
                       int32_t recno);
    int16_t (*insertKey)(DbfTable* table, const uint8_t* key, int32_t recno);
    int16_t (*deleteKey)(DbfTable* table, const uint8_t* key, int32_t recno);
    int16_t (*seek)(DbfTable* table, const void* key);
};

// The row of kind 0 (.NDX) or 1 (.NTX); nullptr for any other kind.
const IndexOps* OpsFor(int kind);

// The kind a file name implies: 1 when the extension of its last path component
// begins with "NTX" in any case, else 0.
int KindFromName(const char* name);

// The .NDX row.
extern const IndexOps kNdxOps;

// Chooses the slot for an open or create: the lowest closed one, else the next free
// one; `full` when all 16 are taken.  Changes nothing.
int16_t ChooseSlot(DbfTable* table, int16_t full);
// Puts `block` (owned by the caller until then) into `slot`, reusing a closed block
// there, and makes it current.  False when no memory is left for a new block.
bool InstallBlock(DbfTable* table, int16_t slot, IndexBlock&& block);

}  // namespace tk::index
