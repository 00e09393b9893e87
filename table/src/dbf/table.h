// The control block of one open table and the internal operations on it that the
// other areas of the engine share.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/status.h"
#include "os/file_handle.h"
#include "os/os.h"
#include "tabkit.h"

struct IndexBlock;  // one index slot (index layer)
namespace tk {
struct IndexBlockDeleter {  // defined by the index layer, where the slot is complete
    void operator()(IndexBlock* block) const;
};
}  // namespace tk

// What an open table keeps of its memo file's header.  A cache only: the writers read
// the file's header again under the memo lock before they use it.
struct MemoHeader {
    uint32_t blockSize = 512;  // 512 for dBASE III, else as the file's header gives it
    uint32_t next = 0;         // dBASE IV first free run, FoxPro next free block
};

// A memo buffer the caller attached to a memo field; the cursor fills it after every
// move.  The buffer's memory never moves while the node lives.
struct MemoBufferNode {
    int16_t field = -1;
    int32_t size = 0;
    std::unique_ptr<char[]> buffer;
};

namespace tk {
inline constexpr int kMaxIndexSlots = 16;
inline constexpr int kMaxPath = 259;  // characters of a table path, ".Dbf" included
}  // namespace tk

// One open table.  Made with `new` by the open and freed by the close; its files and
// buffers are owned by its members, so that a failure at any step of an open releases
// what was taken.  The order follows the file header.
struct DbfTable {
    int16_t signature = 0;   // header byte 0: 0x03, 0x83, 0x8B or 0xF5
    uint8_t updateYear = 0;  // header bytes 1-3 as read, written back unchanged
    uint8_t updateMonth = 0;
    uint8_t updateDay = 0;
    int32_t recordCount = 0;     // as last read from or written to the header
    int16_t headerLength = 0;    // header bytes 8-9
    int16_t recordLength = 0;    // header bytes 10-11
    int16_t fieldCount = 0;      // number of field descriptors (the size of `fields`)
    std::vector<FldDef> fields;  // one per field, from the descriptors
    int16_t dirty = 0;           // set by every successful record write
    int16_t openMode = 0;        // the OpenMode given to the open
    tk::os::File tableFile;
    tk::os::File memoFile;               // not open while the table has no memo file
    int32_t recno = 0;                   // current record number; 1 after open
    int32_t heldLock = -1;               // -1 none, 0 the whole file, n record n
    int16_t heldLockType = 0;            // LockType of the held lock
    std::vector<uint8_t> record;         // recordLength bytes; byte 0 is the deletion flag
    std::vector<uint16_t> fieldOffsets;  // per field, where its first byte lies in `record`
    int16_t slotCount = -1;              // index slots in use or kept; -1 after open
    int16_t currentSlot = -1;            // controlling index slot; -1 = natural order
    MemoHeader memoHeader;               // meaningful while memoFile is open
    std::unique_ptr<IndexBlock, tk::IndexBlockDeleter> indexes[tk::kMaxIndexSlots];
    std::vector<MemoBufferNode> memoBuffers;  // in the order they were attached
    // Members below are the engine's own bookkeeping, not part of the file header.
    uint64_t heldLockOffset = 0;    // exact byte range of the held lock, so that the
    uint64_t heldLockLength = 0;    //   unlock names the range as it was locked
    bool noRecord = false;          // `record` holds no record of the table (blanked past
                                    //   the end, or an empty table): nothing to copy or list
    std::vector<uint8_t> incoming;  // recordLength bytes: a record is read here first, so
                                    //   that a failed read leaves `record` as it was
    uint8_t headerCopy[32] = {};    // the 32 header bytes as this handle last read or
    bool headerCopied = false;      //   wrote them (trusted only in exclusive mode)
    // Exclusive opens only: records read ahead for sequential reads (RecordFetch).
    // Every write of record bytes passes them to RecordStored; appends drop the block.
    std::vector<uint8_t> ahead;
    int32_t aheadFirst = 0;   // the record number of the block's first record
    int32_t aheadCount = 0;   // records in the block; 0 = none
    int32_t lastFetched = 0;  // the record RecordFetch read last

    // Field i's first byte in the record buffer (i must name a field).
    uint8_t* FieldData(int i) { return record.data() + fieldOffsets[size_t(i)]; }
    const uint8_t* FieldData(int i) const { return record.data() + fieldOffsets[size_t(i)]; }
};

// Internal operations shared by the areas of the engine.
namespace tk {

// Re-reads the 32-byte header (count, lengths, signature, date); no lock is taken.
Status HeaderReload(DbfTable* table);
// The record count as the file has it now: in exclusive mode the handle's own, else
// read again from the header (and taken over by the handle, as HeaderReload does).
// The handle's count when the header cannot be read.
int32_t RecordCountNow(DbfTable* table);
// Rewrites the header's date and count (the larger count wins); `lock` takes the
// header lock first unless the table is open in mode 4.
Status HeaderWrite(DbfTable* table, int16_t lock);
// The 32 header bytes for a rewrite: read from the file, or, in exclusive mode, where
// no other handle can change them, this handle's copy of them.
Status HeaderFetch(DbfTable* table, uint8_t* bytes);
// Puts the table's date and count into the fetched `bytes` (the larger count wins) and
// writes them.
Status HeaderPut(DbfTable* table, uint8_t* bytes);
// Loads record n into `record` and makes it current; returns n, or -1 when n is
// beyond the count (after a header reload) or the read fails or comes back short.
int32_t RecordLoad(DbfTable* table, int32_t n);
// Reads record n (within the count, after a header reload if need be) into `into`,
// recordLength bytes; changes neither the cursor nor the record buffer.
bool RecordFetch(DbfTable* table, int32_t n, uint8_t* into);
// Keeps the read-ahead block in step with `count` bytes just written at `offset` in
// record n (a rewrite, a deletion mark).
void RecordStored(DbfTable* table, int32_t n, size_t offset, const uint8_t* bytes, size_t count);
// Drops the read-ahead block (records were added or the count changed).
inline void ReadAheadDrop(DbfTable* table)
{
    table->aheadCount = 0;
}
// Where record n begins in the table file, in 64 bits.
uint64_t RecordPosition(const DbfTable* table, int32_t n);
// Moves by `step` records for DbfTop/DbfBottom (see the record cursor).
int16_t SkipUndeleted(DbfTable* table, int32_t step);

// Loads record n and, when an index is current, puts that index's cursor on it; the
// memo buffers are refilled.  Returns n, or -1 (the body of DbfGo).
int32_t RecordGo(DbfTable* table, int32_t n);

// The open-table registry (process-wide, in opening order).  RegistryAdd fails only
// when memory runs out (-50).
Status RegistryAdd(DbfTable* table, const char* path);
void RegistryRemove(DbfTable* table);
bool RegistryContains(DbfTable* table);
DbfTable* RegistryFirst();
// The bodies of DbfHandle and DbfName.
namespace registry {
// The table of alias `alias` (any case), or null.
DbfTable* Handle(const char* alias);
// The length of the path the table was opened by (0 for a table not registered); the
// path with its terminator goes to `buffer` when bufferSize leaves room for both.
int32_t Name(DbfTable* table, char* buffer, uint32_t bufferSize);
}  // namespace registry

// Temporary names: the caller puts a directory or prefix into `buffer` (of `size`
// bytes); the first free name "$$<n>.DBF" (TempTableName) or "$$<n>" (TempFileName) is
// appended and reserved by creating that file exclusively (empty).  On failure (no
// name is free, or it would not fit) the buffer is unchanged.
Status TempTableName(char* buffer, size_t size);
Status TempFileName(char* buffer, size_t size);

// Writes `image`, the whole of a new table file, to `path` (made, or emptied under the
// exclusive share lock); a file it made but could not fill is removed again.  Fails
// with the create's statuses.
Status WriteNewTable(const char* path, const std::vector<uint8_t>& image);

// The header lock (bytes 0 to headerLength - 1) that serialises appends and header
// rewrites.  Taken only when the open mode is neither 4 nor 2 (an exclusive open
// has no one to serialise with), and not again when a lock this handle holds already
// covers the header; released by the destructor.
class HeaderLock {
public:
    explicit HeaderLock(DbfTable* table) : table_(table) {}
    ~HeaderLock() { Release(); }
    HeaderLock(const HeaderLock&) = delete;
    HeaderLock& operator=(const HeaderLock&) = delete;
    // Tries up to `tries` times (the header-lock time-out each, 2000 ms unless a test
    // lowers it); fails as refused when no try was granted.
    Status Acquire(int tries);
    void Release();

private:
    DbfTable* table_;
    bool taken_ = false;
};

// Engine memory: zero-filled blocks from the system allocator (compiled expressions).
void* LibAlloc(size_t size);
void LibFree(void* block);

}  // namespace tk
