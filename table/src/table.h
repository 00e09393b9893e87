// The control block of one open table and the internal operations on it that the
// other areas of the engine share.
#pragma once

#include <cstdint>

#include "os/os.h"
#include "tabkit.h"

struct IndexBlock;      // one index slot (index layer)
struct MemoHeader;      // dBASE IV / FoxPro memo header copy (memo files)
struct MemoBufferNode;  // an automatically filled memo buffer (memo files)

namespace tk {
inline constexpr int kMaxIndexSlots = 16;
inline constexpr int kMaxPath = 259;  // characters of a table path, ".Dbf" included
}  // namespace tk

// One open table.  All members start at zero; the order follows the file header.
struct DbfTable {
    int16_t signature = 0;         // header byte 0: 0x03, 0x83, 0x8B or 0xF5
    uint8_t updateYear = 0;        // header bytes 1-3 as read, written back unchanged
    uint8_t updateMonth = 0;
    uint8_t updateDay = 0;
    int32_t recordCount = 0;       // as last read from or written to the header
    int16_t headerLength = 0;      // header bytes 8-9
    int16_t recordLength = 0;      // header bytes 10-11
    int16_t fieldCount = 0;        // number of field descriptors
    FldDef* fields = nullptr;      // one per field, from the descriptors
    int16_t dirty = 0;             // set by every successful record write
    int16_t openMode = 0;          // the OpenMode given to the open
    tk::os::FileHandle tableFile = tk::os::kNoFile;
    tk::os::FileHandle memoFile = tk::os::kNoFile;  // kNoFile while none is open
    int32_t recno = 0;             // current record number; 1 after open
    int32_t heldLock = -1;         // -1 none, 0 the whole file, n record n
    int16_t heldLockType = 0;      // LockType of the held lock
    uint8_t* record = nullptr;     // recordLength bytes; byte 0 is the deletion flag
    uint8_t** fieldData = nullptr; // per field, its first byte in `record`
    int16_t slotCount = -1;        // index slots in use or kept; -1 after open
    int16_t currentSlot = -1;      // controlling index slot; -1 = natural order
    MemoHeader* memoHeader = nullptr;
    IndexBlock* indexes[tk::kMaxIndexSlots] = {};
    MemoBufferNode* memoBuffers = nullptr;
};
