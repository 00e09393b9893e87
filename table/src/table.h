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

// Internal operations shared by the areas of the engine.  They report plain success
// (0) or failure (non-zero) unless a comment says otherwise.
namespace tk {

// Re-reads the 32-byte header (count, lengths, signature, date); no lock is taken.
int HeaderReload(DbfTable* table);
// Rewrites the header's date and count (the larger count wins); `lock` takes the
// header lock first unless the table is open in mode 4.
int HeaderWrite(DbfTable* table, int16_t lock);
// Loads record n into `record` and makes it current; returns n, or -1.
int32_t RecordLoad(DbfTable* table, int32_t n);
// Reads recordLength bytes at the table file's current position into `buffer`.
int RecordReadCurrent(DbfTable* table, uint8_t* buffer);
// Writes `record` at the place of record `recno`; sets `dirty` on success.
int RecordWriteCurrent(DbfTable* table);
// Moves by `step` records for DbfTop/DbfBottom (see the record cursor).
int16_t SkipUndeleted(DbfTable* table, int32_t step);

// Engine memory: zero-filled blocks from the system allocator.
void* LibAlloc(size_t size);
void LibFree(void* block);
// Zero-filled blocks from the run-time heap (released with LibCallocFree).
void* LibCalloc(size_t count, size_t size);
void LibCallocFree(void* block);

}  // namespace tk
