// What the .NDX row of the operation table shares: opening a file into a block, the
// rebuild, the lock that serialises writers of one index between processes, and
// putting an index's cursor on a record.
#pragma once

#include <cstdint>
#include <string>

#include "index/index_block.h"
#include "dbf/table.h"

namespace tk::index {

// Opens `path` with the table's sharing, checks its header, compiles its key and
// fills `block`.  0, or -117 (cannot open, or the file does not fit its key), -119
// (the key does not compile), -116 (a key of another type than C, N or D).
int16_t NdxOpenInto(DbfTable* table, const std::string& path, IndexBlock* block);

// Fills the index file `file` (at `indexPath`; emptied here once the keys are in)
// with the keys of every record.  The caller holds the table's file lock and has
// reloaded the record count.  The record buffer and record number are restored
// afterwards.  0, -50 or -114.
int16_t NdxBuild(DbfTable* table, os::FileHandle file, const std::string& indexPath, char keyType,
                 uint16_t keyLength, const std::string& expression, CompiledExpr* key);

// The bytes of keys a rebuild sorts in memory before it goes through work files
// (tests lower it to reach the work files with small tables).  Returns the old value.
size_t SetRebuildSortBudget(size_t bytes);

// Serialises the writers of one index file across processes: held from the removal
// of a record's old key to the insertion of its new one, and through a rebuild.
class IndexWriteLock {
public:
    explicit IndexWriteLock(os::FileHandle file) : file_(file) {}
    ~IndexWriteLock();
    IndexWriteLock(const IndexWriteLock&) = delete;
    IndexWriteLock& operator=(const IndexWriteLock&) = delete;
    int Acquire();  // 0, or -1 when another writer kept it past the time-out

private:
    os::FileHandle file_;
    bool held_ = false;
};

// The .NDX row of the operation table (see index_ops.h).
int16_t NdxOpen(DbfTable* table, const char* name);
int16_t NdxCreate(DbfTable* table, const char* name, const char* expression);
int16_t NdxClose(DbfTable* table, int16_t slot);
int16_t NdxKeyLen(DbfTable* table, int16_t slot);
int16_t NdxReindex(DbfTable* table, int16_t slot);
int16_t NdxBottom(DbfTable* table);
int16_t NdxTop(DbfTable* table);
int16_t NdxSkip(DbfTable* table, int32_t count);
int16_t NdxUpdate(DbfTable* table, int32_t recno, const uint8_t* oldKey, const uint8_t* newKey);
int32_t NdxFind(DbfTable* table, int16_t restart, const uint8_t* key, int16_t* seekStatus, int32_t recno);
int16_t NdxInsert(DbfTable* table, const uint8_t* key, int32_t recno);
int16_t NdxDelete(DbfTable* table, const uint8_t* key, int32_t recno);
int16_t NdxSeek(DbfTable* table, const void* key);

// Puts the block's cursor on the table's current record as it is stored, leaving the
// record buffer as it is.
void SyncCursor(DbfTable* table, IndexBlock* block);

}  // namespace tk::index
