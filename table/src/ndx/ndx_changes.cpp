// Key changes on the current .NDX index, each under the index's write lock so that
// two processes writing one table never interleave their changes of one index.
#include "index/index_ops.h"
#include "ndx/ndx_slot.h"
#include "tabkit.h"

namespace tk::index {

namespace {

int16_t Result(ndx::Status st) { return st == ndx::Status::Ok ? 0 : TK_ERR_FAILED; }

}  // namespace

int16_t NdxInsert(DbfTable* table, const uint8_t* key, int32_t recno)
{
    if (table->openMode == TK_OPEN_READONLY) return TK_ERR_ACCESS;
    IndexBlock* block = CurrentBlock(table);
    if (block == nullptr || key == nullptr || recno <= 0) return TK_ERR_FAILED;
    IndexWriteLock lock(block->handle);
    if (lock.Acquire() != 0) return TK_ERR_ACCESS;
    return Result(block->tree->Insert(block->cursor, key, uint32_t(recno)));
}

int16_t NdxDelete(DbfTable* table, const uint8_t* key, int32_t recno)
{
    if (table->openMode == TK_OPEN_READONLY) return TK_ERR_ACCESS;
    IndexBlock* block = CurrentBlock(table);
    if (block == nullptr || key == nullptr || recno <= 0) return TK_ERR_FAILED;
    IndexWriteLock lock(block->handle);
    if (lock.Acquire() != 0) return TK_ERR_ACCESS;
    return Result(block->tree->Remove(block->cursor, key, uint32_t(recno)));
}

// A record whose old key is missing still gets its new key; the inconsistency is
// reported as a failure.
int16_t NdxUpdate(DbfTable* table, int32_t recno, const uint8_t* oldKey, const uint8_t* newKey)
{
    if (table->openMode == TK_OPEN_READONLY) return TK_ERR_FAILED;
    IndexBlock* block = CurrentBlock(table);
    if (block == nullptr || oldKey == nullptr || newKey == nullptr || recno <= 0) return TK_ERR_FAILED;
    IndexWriteLock lock(block->handle);
    if (lock.Acquire() != 0) return TK_ERR_FAILED;
    return Result(block->tree->Update(block->cursor, uint32_t(recno), oldKey, newKey));
}

// The table's lock is taken before anything is emptied, and the record count is
// read again under it, so records appended meanwhile by another process are in.
int16_t NdxReindex(DbfTable* table, int16_t slot)
{
    if (table->slotCount <= 0 || slot < 0 || slot >= table->slotCount) return TK_ERR_FAILED;
    IndexBlock* block = BlockOf(table, slot);
    if (block == nullptr || !block->open()) return TK_ERR_NO_SLOT;
    if (table->openMode == TK_OPEN_READONLY) return TK_ERR_ACCESS;
    const bool tookLock = table->heldLock != 0;
    if (DbfLock(table, 0) != 0) return TK_ERR_ACCESS;
    int16_t status;
    {
        IndexWriteLock lock(block->handle);
        if (lock.Acquire() != 0) {
            status = TK_ERR_ACCESS;
        } else {
            HeaderReload(table);
            status = NdxBuild(table, block->handle, block->path, block->keyType, block->keyLength,
                              block->expression, block->keyExpr);
        }
    }
    if (tookLock) DbfUnlock(table, 0);
    block->cursor.Reset();
    // The current record is read again from the file, so that a following replace
    // and write start from its stored bytes.
    if (table->recno >= 1 && table->recno <= table->recordCount) RecordLoad(table, table->recno);
    return status;
}

}  // namespace tk::index
