// Removing every record: the table file is cut to its header with a count of 0, the memo
// file is emptied, every open index is rebuilt empty, and the handle stands as on an
// open empty table.  A table with a memo file or open indexes beside it has an intent
// file written first, so that a zap killed midway is done again by the next open (see
// ops/interrupted.h) rather than leaving indexes that list records no longer there.
#include "ops/zap.h"

#include <array>
#include <cstring>

#include "base/c_guard.h"
#include "dbf/header.h"
#include "lock/lock_keeper.h"
#include "memo/memo_hooks.h"
#include "memo/memo_text.h"
#include "ops/index_state.h"
#include "ops/interrupted.h"
#include "ops/table_files.h"

namespace tk::ops {
namespace {

// The count goes first: a table whose cut then fails holds no record all the same, and
// one whose count cannot be written keeps every record.
Status EmptyTableFile(DbfTable* table)
{
    const os::FileHandle file = table->tableFile.get();
    std::array<uint8_t, dbf::kHeaderSize> bytes{};
    if (os::ReadAt(file, bytes.data(), bytes.size(), 0) != int64_t(bytes.size()))
        return Status::Io();
    dbf::PutRecordCount(bytes, 0);
    if (os::WriteAt(file, bytes.data(), bytes.size(), 0) != int64_t(bytes.size()))
        return Status::Io();
    std::memcpy(table->headerCopy, bytes.data(), bytes.size());
    table->headerCopied = true;
    table->recordCount = 0;
    ReadAheadDrop(table);
    return os::SetFileSize(file, uint64_t(uint16_t(table->headerLength)));
}

// The intent of a zap that touches more than the table file.
Status WriteIntent(DbfTable* table, IntentRecord* record)
{
    std::string path(size_t(registry::Name(table, nullptr, 0)), '\0');
    if (path.empty() || registry::Name(table, path.data(), uint32_t(path.size() + 1)) <= 0)
        return Status::Invalid();
    Intent intent;
    intent.op = Intent::Op::Zap;
    intent.indexes = IndexesBeside(path, table);
    if (intent.indexes.empty() && !table->memoFile.isOpen()) return Status::Ok();
    return record->Write(path, intent).WithCode(TK_ERR_FAILED);
}

// The files emptied under the table's lock.
Status EmptyFiles(DbfTable* table)
{
    lock::LockKeeper lock(table);
    TK_TRY(lock.Acquire());
    const Status emptied = EmptyTableFile(table);
    // Whatever happened to the records, the handle no longer stands on one.
    table->recno = 1;
    std::memset(table->record.data(), ' ', table->record.size());
    table->noRecord = true;
    if (!table->memoBuffers.empty()) memo_hooks::FillBuffers(table, 1);
    TK_TRY(emptied.WithCode(TK_ERR_FAILED));
    TK_TRY(memo::ResetForZap(table).WithCode(TK_ERR_FAILED));
    return lock.Restore();
}

}  // namespace

Status Zap(DbfTable* table)
{
    if (table == nullptr) return Status::Invalid();
    if (table->openMode != TK_OPEN_EXCLUSIVE) return Status::Fail(TK_ERR_NOT_EXCLUSIVE);
    IntentRecord record;
    TK_TRY(WriteIntent(table, &record));
    if (Status emptied = EmptyFiles(table); !emptied.ok()) {
        // A table that still counts its records was not touched; one that counts none
        // is zapped, and its intent has the next open finish the rest.
        if (table->recordCount != 0) (void)record.Remove();
        return emptied;
    }
    const Status rebuilt = RebuildOpenIndexes(table);
    // The intent goes once the emptied files are on disk.
    if (record.written() && !SyncTableFiles(table).ok())
        return rebuilt.ok() ? Status::Io() : rebuilt;
    (void)record.Remove();
    return rebuilt;
}

}  // namespace tk::ops

extern "C" {

TABKIT_API int16_t DbfZap(DbfTable* table)
{
    return tk::GuardStatus([&] { return tk::ops::Zap(table); });
}

}  // extern "C"
