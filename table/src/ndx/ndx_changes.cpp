// Key changes on an .NDX index, and its rebuild in place.
//
// Each key change runs under the index's write lock, so two processes writing one
// table never interleave their changes of one index's pages.  That serialises each
// change, not a whole rewrite: the caller read the record's old key before the lock
// was taken, so two unlocked rewrites of one record from two processes can both
// remove the same old key and leave a stale one.  Callers that rewrite one record
// from two processes must hold its record lock.
#include "index/index_write_lock.h"
#include "lock/lock_keeper.h"
#include "ndx/ndx_engine.h"
#include "tabkit.h"

namespace tk::ndx {

using index::UnderWriteLock;

Status NdxEngine::Insert(DbfTable* table, IndexBlock& block, const uint8_t* key, int32_t recno)
{
    return UnderWriteLock(table, block.handle(), key != nullptr && recno > 0, TK_ERR_ACCESS,
                          [&] { return tree_->Insert(cursor_, key, uint32_t(recno)); });
}

Status NdxEngine::Delete(DbfTable* table, IndexBlock& block, const uint8_t* key, int32_t recno)
{
    return UnderWriteLock(table, block.handle(), key != nullptr && recno > 0, TK_ERR_ACCESS,
                          [&] { return tree_->Remove(cursor_, key, uint32_t(recno)); });
}

// A record whose old key is missing still gets its new key; the inconsistency is
// reported as a failure.
Status NdxEngine::Update(DbfTable* table, IndexBlock& block, int32_t recno, const uint8_t* oldKey,
                         const uint8_t* newKey)
{
    const bool valid = oldKey != nullptr && newKey != nullptr && recno > 0;
    return UnderWriteLock(table, block.handle(), valid, TK_ERR_FAILED,
                          [&] { return tree_->Update(cursor_, uint32_t(recno), oldKey, newKey); });
}

// The table's lock is taken before anything is emptied, and the record count is
// read again under it, so records appended meanwhile by another process are in.
// Whatever lock the caller held is held again afterwards.
Status NdxEngine::Reindex(DbfTable* table, IndexBlock& block)
{
    if (table->openMode == TK_OPEN_READONLY) return Status::Refused(TK_ERR_ACCESS);
    Status status;
    {
        lock::LockKeeper tableLock(table);
        if (!tableLock.Acquire().ok()) return Status::Refused(TK_ERR_ACCESS);
        index::IndexWriteLock lock(block.handle());
        if (!lock.Acquire().ok()) return Status::Refused(TK_ERR_ACCESS);
        (void)HeaderReload(table);
        status = Build(table, block.handle(), block.path, block.keyType, block.keyLength,
                       block.expression, block.keyExpr.get());
    }
    Close();  // the rebuilt file has none of the old pages
    tree_->Forget();
    // The current record is read again from the file, so that a following replace
    // and write start from its stored bytes.
    if (table->recno >= 1 && table->recno <= table->recordCount) RecordLoad(table, table->recno);
    return status;
}

}  // namespace tk::ndx
