// Removing every record: the table file is cut to its header with a count of 0, the memo
// file is emptied, every open index is rebuilt empty, and the handle stands as on an
// open empty table.
#include <array>
#include <cstring>

#include "base/c_guard.h"
#include "dbf/header.h"
#include "lock/lock_keeper.h"
#include "memo/memo_hooks.h"
#include "memo/memo_text.h"
#include "ops/index_state.h"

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

Status Zap(DbfTable* table)
{
    if (table == nullptr) return Status::Invalid();
    if (table->openMode != TK_OPEN_EXCLUSIVE) return Status::Fail(TK_ERR_NOT_EXCLUSIVE);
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
        TK_TRY(lock.Restore());
    }
    return RebuildOpenIndexes(table);
}

}  // namespace
}  // namespace tk::ops

extern "C" {

TABKIT_API int16_t DbfZap(DbfTable* table)
{
    return tk::GuardStatus([&] { return tk::ops::Zap(table); });
}

}  // extern "C"
