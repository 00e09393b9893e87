// The index engine over a B-tree, written once for every page format: `Format` is
// the TreeFormat of one index kind (index/tree_format.h).  The engine keeps the tree
// and the index's position between calls, takes the write lock around key changes
// and the table's lock around rebuilds, and keeps the pages of a table open
// exclusively.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "dbf/header.h"
#include "expr/expr.h"
#include "index/index_block.h"
#include "index/index_engine.h"
#include "index/index_path.h"
#include "index/index_rebuild.h"
#include "index/index_work_file.h"
#include "index/index_write_lock.h"
#include "index/key_form.h"
#include "index/tree_cursor.h"
#include "index/tree_format.h"
#include "lock/lock_keeper.h"
#include "settings/settings.h"
#include "tabkit.h"

namespace tk::index {

template <class Format>
class TreeEngine final : public IndexEngine {
public:
    using Tree = typename Format::Tree;

    Status Open(DbfTable* table, const char* name, IndexBlock& block) override;
    Status Create(DbfTable* table, const char* name, const char* expression, int16_t slot,
                  IndexBlock& block) override;
    void Close() override { cursor_.Reset(); }
    uint16_t KeyLength(const IndexBlock& block) const override { return block.keyLength; }
    Status Reindex(DbfTable* table, IndexBlock& block) override;

    int16_t Top(DbfTable* table, IndexBlock& block) override;
    int16_t Bottom(DbfTable* table, IndexBlock& block) override;
    int16_t Skip(DbfTable* table, IndexBlock& block, int32_t count) override;
    int32_t Find(IndexBlock& block, const uint8_t* key, int16_t* seekStatus,
                 int32_t recno) override;
    int16_t Seek(DbfTable* table, IndexBlock& block, const void* key) override;
    Status Sync(DbfTable* table, IndexBlock& block) override;

    Status Insert(DbfTable* table, IndexBlock& block, const uint8_t* key, int32_t recno) override;
    Status Delete(DbfTable* table, IndexBlock& block, const uint8_t* key, int32_t recno) override;
    Status HoldWrites(DbfTable* table, IndexBlock& block) override;
    void ReleaseWrites() override;

    // The tree over the slot's file (checks of whole trees, tests and tools).
    Tree& tree() { return *tree_; }

private:
    // Takes `file` (an opened index file), checks its header and compiles its key
    // into `block`.
    Status OpenInto(DbfTable* table, os::File file, const std::string& path, IndexBlock& block);
    // Fills `file` with the keys of every record.
    Status BuildInto(DbfTable* table, os::FileHandle file, const std::string& path,
                     const KeyForm& form, const std::string& expression, const CompiledExpr* key,
                     Tree* rebuilt);
    int16_t LoadCursorRecord(DbfTable* table);
    // What a move that found no key reports: -110 for an empty index, else -1.
    int16_t NoKey(bool lost);

    std::optional<Tree> tree_;
    TreeCursor cursor_;
    std::optional<IndexWriteLock> heldLock_;  // while writes are held
    int holds_ = 0;
};

template <class Format>
Status TreeEngine<Format>::OpenInto(DbfTable* table, os::File file, const std::string& path,
                                    IndexBlock& block)
{
    HeaderKey stored;
    std::vector<uint8_t> header(Format::kFiles.headerBytes);
    const int64_t size = os::FileSize(file.get());
    if (size < 0 ||
        os::ReadAt(file.get(), header.data(), header.size(), 0) != int64_t(header.size()) ||
        !Format::DecodeKey(header.data(), uint64_t(size), &stored))
        return Status::Corrupt(TK_ERR_INDEX_OPEN);
    CompiledExpr* compiled = nullptr;
    const bool compiles = ExprCompile(table, stored.expression.c_str(), &compiled) >= 0;
    CompiledKey key(compiled);
    if (!compiles) return Status::Invalid(TK_ERR_EXPRESSION);
    // The key's type comes from the expression (other programs leave the header's type
    // letter 0); the file must still hold keys of that kind, in a form the kind stores.
    int16_t length = 0;
    int16_t decimals = 0;
    const uint8_t type = ExprEvaluate(key.get(), &length, nullptr, &decimals);
    if (type != 'C' && type != 'N' && type != 'D') return Status::Invalid(TK_ERR_INDEX_KIND);
    if ((type != 'C') != stored.numeric || !Format::KeyFits(char(type), stored))
        return Status::Corrupt(TK_ERR_INDEX_OPEN);

    block.kind = Format::kFiles.kind;
    block.keyType = char(type);
    block.numericKey = (Format::kFiles.binaryNumbers && type != 'C') ? 1 : 0;
    block.keyLength = stored.keyLength;
    block.decimals = type == 'N' ? stored.decimals : 0;
    block.keyExpr = std::move(key);
    block.expression = std::move(stored.expression);
    block.path = path;
    block.file = std::move(file);
    cursor_.Reset();
    tree_.emplace(Format::MakeTree(block));
    // No other handle can open the file of an exclusive table.
    if (table->openMode == TK_OPEN_EXCLUSIVE) tree_->UseCache();
    return Status::Ok();
}

// Opening writes nothing: the file's header stays as its writer left it, and a file
// opened read-only opens as well as any other.
template <class Format>
Status TreeEngine<Format>::Open(DbfTable* table, const char* name, IndexBlock& block)
{
    std::string path = Format::WithExtension(name);
    if (path.empty()) return Status::Invalid(TK_ERR_INDEX_OPEN);
    path = FindExisting(path);
    TK_TRY(FinishCopy(path));  // the pages a killed rebuild had still to copy
    os::File file(os::OpenIndexFile(path.c_str(), table->openMode, false));
    if (!file.isOpen()) return Status::NotFound(TK_ERR_INDEX_OPEN);
    return OpenInto(table, std::move(file), path, block);
}

template <class Format>
Status TreeEngine<Format>::BuildInto(DbfTable* table, os::FileHandle file, const std::string& path,
                                     const KeyForm& form, const std::string& expression,
                                     const CompiledExpr* key, Tree* rebuilt)
{
    std::unique_ptr<BulkTarget> writer;
    TK_TRY(Format::NewWriter(file, form, expression, rebuilt, &writer));
    return BuildFromRecords(table, form, key, path, *writer);
}

// Every check is made before a file is touched, and the index is built into a work
// file beside the target that replaces it only once the build has succeeded.
template <class Format>
Status TreeEngine<Format>::Create(DbfTable* table, const char* name, const char* expression,
                                  int16_t slot, IndexBlock& block)
{
    if (expression == nullptr ||
        strnlen(expression, Format::kFiles.expressionRoom) >= Format::kFiles.expressionRoom)
        return Status::Invalid(TK_ERR_EXPRESSION);
    const std::string path = Format::WithExtension(name);
    if (path.empty()) return Status::Invalid(TK_ERR_INDEX_WRITE);
    CompiledExpr* compiled = nullptr;
    const bool compiles = ExprCompile(table, expression, &compiled) >= 0;
    CompiledKey key(compiled);
    if (!compiles) return Status::Invalid(TK_ERR_EXPRESSION);
    KeyForm form;
    TK_TRY(Format::NewForm(table, expression, key.get(), &form));
    if (slot < 0) return Status::Refused(slot);

    os::File file;
    TK_TRY(CreateIndexFile(
        table, path,
        [&](os::FileHandle work) {
            return BuildInto(table, work, path, form, expression, key.get(), nullptr);
        },
        &file));
    return OpenInto(table, std::move(file), path, block);
}

// Nothing is touched before the table's lock and the index's write lock are held,
// and the record count is read again under them, so records appended meanwhile by
// another process are in.  The new tree is built into a work file beside the index
// and reaches the index's own file only once it is complete and the room for it is
// taken: a failed rebuild leaves the index as it was, and every handle that has the
// file open goes on using it.  Whatever lock the caller held is held again afterwards.
template <class Format>
Status TreeEngine<Format>::Reindex(DbfTable* table, IndexBlock& block)
{
    if (table->openMode == TK_OPEN_READONLY) return Status::Refused(TK_ERR_ACCESS);
    Status status;
    {
        lock::LockKeeper tableLock(table);
        if (!tableLock.Acquire().ok()) return Status::Refused(TK_ERR_ACCESS);
        IndexWriteLock lock(block.handle());
        if (holds_ == 0 && !lock.Acquire().ok()) return Status::Refused(TK_ERR_ACCESS);
        (void)HeaderReload(table);
        WorkFile work;
        status = work.Create(block.path);
        if (status.ok())
            status = BuildInto(table, work.handle(), block.path, FormOf(block), block.expression,
                               block.keyExpr.get(), &*tree_);
        if (status.ok()) status = CopyInPlace(work, block.handle(), block.path);
    }
    Close();  // the rebuilt file has none of the old pages
    tree_->Forget();
    // The current record is read again from the file, so that a following replace
    // and write start from its stored bytes.
    if (table->recno >= 1 && table->recno <= table->recordCount) RecordLoad(table, table->recno);
    return status;
}

template <class Format>
int16_t TreeEngine<Format>::LoadCursorRecord(DbfTable* table)
{
    const int32_t n = int32_t(cursor_.recno);
    return (n > 0 && RecordLoad(table, n) == n) ? 0 : TK_ERR_FAILED;
}

template <class Format>
int16_t TreeEngine<Format>::NoKey(bool lost)
{
    if (lost) return TK_ERR_FAILED;
    TreeCursor probe;
    return tree_->Top(probe).Is(Cause::NotFound) ? int16_t(TK_ERR_NO_LEAF) : TK_ERR_FAILED;
}

template <class Format>
int16_t TreeEngine<Format>::Top(DbfTable* table, IndexBlock&)
{
    if (!tree_->Top(cursor_).ok()) return TK_ERR_FAILED;
    return LoadCursorRecord(table);
}

template <class Format>
int16_t TreeEngine<Format>::Bottom(DbfTable* table, IndexBlock&)
{
    if (!tree_->Bottom(cursor_).ok()) return TK_ERR_FAILED;
    return LoadCursorRecord(table);
}

template <class Format>
int16_t TreeEngine<Format>::Skip(DbfTable* table, IndexBlock& block, int32_t n)
{
    if (n == 0) return TK_SKIP_MOVED;
    // A move by the record count or more ends at the first or last key at once: the
    // count as the file has it now, records another process appended included.
    const int64_t distance = std::llabs(int64_t(n));
    if (distance >= int64_t(table->recordCount) && distance >= int64_t(RecordCountNow(table))) {
        const int16_t st = n < 0 ? Top(table, block) : Bottom(table, block);
        if (st == 0) return n < 0 ? TK_SKIP_TOP : TK_SKIP_BOTTOM;
        return NoKey(false);
    }
    SkipOutcome outcome;
    bool lost = false;
    const Status st = tree_->Skip(cursor_, n, &outcome, &lost);
    if (st.Is(Cause::NotFound)) return NoKey(lost);
    if (!st.ok()) return TK_ERR_FAILED;
    if (LoadCursorRecord(table) != 0) return TK_ERR_FAILED;
    return int16_t(outcome);
}

template <class Format>
int32_t TreeEngine<Format>::Find(IndexBlock& block, const uint8_t* key, int16_t* seekStatus,
                                 int32_t recno)
{
    if (key == nullptr) return TK_ERR_FAILED;
    SeekOutcome outcome;
    uint32_t found = 0;
    if (!tree_->Find(cursor_, key, block.keyLength, uint32_t(std::max(recno, 0)), &outcome, &found)
             .ok())
        return TK_ERR_FAILED;
    if (seekStatus) *seekStatus = int16_t(outcome);
    return int32_t(found);
}

template <class Format>
int16_t TreeEngine<Format>::Seek(DbfTable* table, IndexBlock& block, const void* key)
{
    std::string storage;
    const uint8_t* search = nullptr;
    size_t length = 0;
    if (!Format::SeekKey(block, key, &storage, &search, &length)) return TK_ERR_NO_VALUE;
    SeekOutcome outcome;
    uint32_t found = 0;
    if (!tree_->Find(cursor_, search, length, 0, &outcome, &found).ok()) return TK_ERR_FAILED;
    if (found == 0) {
        // Past the last key: stand on the last key's record (an empty index leaves
        // the table where it was).
        if (cursor_.recno != 0) LoadCursorRecord(table);
        return TK_SEEK_LAST_KEY;
    }
    if (RecordLoad(table, int32_t(found)) != int32_t(found)) return TK_ERR_FAILED;
    if (!settings::Deleted() || table->record.data()[0] != dbf::kDeletedFlag)
        return int16_t(outcome);

    // SET DELETED: go on to the first record that is not deleted and check that its
    // key still matches the search key, compared as the index orders its keys.
    std::vector<uint8_t> stored(block.keyLength);
    for (;;) {
        if (table->record.data()[0] != dbf::kDeletedFlag) {
            if (!StoredKey(block, stored.data()).ok()) return TK_ERR_FAILED;
            if (Format::Compare(block, search, stored.data(), length) != 0)
                return TK_SEEK_NEXT_GREATER;
            return length == block.keyLength ? TK_SEEK_FOUND : TK_SEEK_FOUND_SHORTER;
        }
        SkipOutcome moved;
        if (!tree_->Skip(cursor_, 1, &moved).ok()) return TK_ERR_FAILED;
        if (LoadCursorRecord(table) != 0) return TK_ERR_FAILED;
        if (moved != SkipOutcome::Moved) return TK_SEEK_LAST_KEY;
    }
}

// The record's stored bytes give the key; the record buffer stays as it is.  Only
// an allocation failure is reported; a record that cannot be read, keyed or found
// leaves the index without a position, from which its next move starts at an edge.
template <class Format>
Status TreeEngine<Format>::Sync(DbfTable* table, IndexBlock& block)
{
    cursor_.Reset();
    std::vector<uint8_t> key;
    bool keyed = false;
    TK_TRY(StoredKeyOfRecord(table, block, table->recno, &key, &keyed));
    if (!keyed) return Status::Ok();
    SeekOutcome outcome = SeekOutcome::PastEnd;
    uint32_t found = 0;
    try {
        const Status st = tree_->Find(cursor_, key.data(), block.keyLength, uint32_t(table->recno),
                                      &outcome, &found);
        if (!st.ok() || outcome != SeekOutcome::Found) cursor_.Reset();
    } catch (const std::bad_alloc&) {
        cursor_.Reset();
        return Status::NoMemory();
    }
    return Status::Ok();
}

// Each key change runs under the index's write lock, so two processes writing one
// table never split one page at once or append two pages at one offset.  That
// serialises each change, not a whole rewrite: the caller read the record's old key
// before the lock was taken, so two unlocked rewrites of one record from two
// processes can both remove the same old key and leave a stale one.  Callers that
// rewrite one record from two processes must hold its record lock.  Key changes work
// on index pages only and leave the record buffer as it is.
template <class Format>
Status TreeEngine<Format>::Insert(DbfTable* table, IndexBlock& block, const uint8_t* key,
                                  int32_t recno)
{
    return UnderWriteLock(table, block.handle(), holds_ > 0, key != nullptr && recno > 0,
                          TK_ERR_ACCESS,
                          [&] { return tree_->Insert(cursor_, key, uint32_t(recno)); });
}

template <class Format>
Status TreeEngine<Format>::Delete(DbfTable* table, IndexBlock& block, const uint8_t* key,
                                  int32_t recno)
{
    return UnderWriteLock(table, block.handle(), holds_ > 0, key != nullptr && recno > 0,
                          TK_ERR_ACCESS,
                          [&] { return tree_->Remove(cursor_, key, uint32_t(recno)); });
}

template <class Format>
Status TreeEngine<Format>::HoldWrites(DbfTable* table, IndexBlock& block)
{
    if (table->openMode == TK_OPEN_READONLY) return Status::Refused(TK_ERR_ACCESS);
    if (holds_ == 0) {
        heldLock_.emplace(block.handle());
        if (!heldLock_->Acquire().ok()) {
            heldLock_.reset();
            return Status::Refused(TK_ERR_ACCESS);
        }
    }
    ++holds_;
    return Status::Ok();
}

template <class Format>
void TreeEngine<Format>::ReleaseWrites()
{
    if (holds_ > 0 && --holds_ == 0) heldLock_.reset();
}

}  // namespace tk::index
