// Key changes on an .NTX index, and its rebuild in place.
//
// Each key change runs under the index's write lock (the one .NDX files use), so two
// processes writing one table never split one page at once or append two pages at
// one offset.  Key changes work on index pages only: the record buffer is never
// touched, so a record write can hand the next index its key from the same buffer.
#include "index/index_write_lock.h"
#include "lock/lock_keeper.h"
#include "ntx/ntx_engine.h"
#include "tabkit.h"

namespace tk::ntx {

using index::UnderWriteLock;

Status NtxEngine::Insert(DbfTable* table, IndexBlock& block, const uint8_t* key, int32_t recno)
{
    return UnderWriteLock(table, block.handle(), key != nullptr && recno > 0, TK_ERR_ACCESS,
                          [&] { return tree_->Insert(cursor_, key, uint32_t(recno)); });
}

Status NtxEngine::Delete(DbfTable* table, IndexBlock& block, const uint8_t* key, int32_t recno)
{
    return UnderWriteLock(table, block.handle(), key != nullptr && recno > 0, TK_ERR_ACCESS,
                          [&] { return tree_->Remove(cursor_, key, uint32_t(recno)); });
}

// A record whose old key is missing still gets its new key; the inconsistency is
// reported as a failure.
Status NtxEngine::Update(DbfTable* table, IndexBlock& block, int32_t recno, const uint8_t* oldKey,
                         const uint8_t* newKey)
{
    const bool valid = oldKey != nullptr && newKey != nullptr && recno > 0;
    return UnderWriteLock(table, block.handle(), valid, TK_ERR_FAILED, [&] {
        const Status removed = tree_->Remove(cursor_, oldKey, uint32_t(recno));
        if (!removed.ok() && !removed.Is(Cause::NotFound)) return removed;
        TK_TRY(tree_->Insert(cursor_, newKey, uint32_t(recno)));
        return removed;
    });
}

// Nothing is touched before the table's lock is held: a read-only table or a refused
// lock leaves the file as it was.  The record count is read again under the lock,
// so records appended meanwhile by another process are in.
Status NtxEngine::Reindex(DbfTable* table, IndexBlock& block)
{
    if (table->openMode == TK_OPEN_READONLY) return Status::Refused(TK_ERR_ACCESS);
    Status status;
    {
        lock::LockKeeper tableLock(table);
        if (!tableLock.Acquire().ok()) return Status::Refused(TK_ERR_ACCESS);
        index::IndexWriteLock lock(block.handle());
        if (!lock.Acquire().ok()) return Status::Refused(TK_ERR_ACCESS);
        if (!tree_->ReadHeader().ok()) return Status::Corrupt(TK_ERR_INDEX_WRITE);
        (void)HeaderReload(table);
        status = Build(table, block.handle(), block.path, tree_->header(), index::FormOf(block),
                       block.keyExpr.get());
    }
    Close();  // the rebuilt file has none of the old pages
    // The current record is read again from the file, so that a following replace
    // and write start from its stored bytes.
    if (table->recno >= 1 && table->recno <= table->recordCount) RecordLoad(table, table->recno);
    return status;
}

}  // namespace tk::ntx
