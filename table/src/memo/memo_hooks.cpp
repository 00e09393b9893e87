// The memo file's part in opening, creating and closing a table and in the cursor's
// moves.
#include "memo/memo_hooks.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "memo/memo_layout.h"
#include "memo/memo_store.h"
#include "os/file_handle.h"
#include "settings/settings.h"
#include "tabkit.h"

namespace tk::memo_hooks {
namespace {

using memo::MemoKind;

// What a fill hands a reader: the interface's lengths are 16-bit.
constexpr int32_t kMaxReadSize = INT16_MAX;

Status LoadHeader(DbfTable* table, MemoKind kind)
{
    constexpr Status kUnreadable = Status::Io(TK_ERR_READ_HEADER);
    if (kind == MemoKind::Db3) {
        table->memoHeader = MemoHeader{memo::kDb3BlockSize, 0};
        return Status::Ok();
    }
    uint8_t bytes[memo::kDb4HeaderCopySize] = {};
    const size_t want = kind == MemoKind::Db4 ? memo::kDb4HeaderCopySize : memo::kFptHeaderCopySize;
    if (os::ReadAt(table->memoFile.get(), bytes, want, 0) != int64_t(want)) return kUnreadable;
    if (kind == MemoKind::Db4) {
        memo::Db4Header h;
        TK_TRY(memo::DecodeDb4Header(bytes, &h));
        table->memoHeader = MemoHeader{h.blockSize, h.freeHead};
    } else {
        memo::FptHeader h;
        TK_TRY(memo::DecodeFptHeader({bytes, want}, &h));
        table->memoHeader = MemoHeader{h.blockSize, h.nextFree};
    }
    return Status::Ok();
}

std::vector<uint8_t> NewFile(int16_t databaseType, const char* tablePath, int16_t blockSize)
{
    // The default is kept within the limits by its setter.
    const uint32_t size = memo::NewFileBlockSize(blockSize, uint32_t(settings::MemoBlockSize()));
    if (databaseType == TK_DB_DBASE4) return memo::NewDb4File(memo::Db4NameOf(tablePath), size);
    if (databaseType == TK_DB_FOXPRO) return memo::NewFptFile(size);
    return memo::NewDb3File();
}

}  // namespace

Status OpenFile(DbfTable* table, const char* path, int16_t openMode)
{
    os::FileHandle file = os::kNoFile;
    TK_TRY(os::OpenFile(path, openMode, os::FileRole::Memo, &file));
    (void)table->memoFile.Reset(file);
    // A table whose signature names no memo kind keeps its file open but reads nothing.
    const auto kind = memo::KindOf(table);
    const Status loaded = kind ? LoadHeader(table, *kind) : Status::Ok();
    if (!loaded.ok()) (void)table->memoFile.Reset();
    return loaded;
}

Status CreateFile(const char* memoPath, const char* tablePath, int16_t databaseType,
                  int16_t blockSize)
{
    const std::vector<uint8_t> image = NewFile(databaseType, tablePath, blockSize);
    os::FileHandle handle = os::kNoFile;
    TK_TRY(os::CreateFile(memoPath, &handle));
    os::File file(handle);
    Status result = os::WriteAt(file.get(), image.data(), image.size(), 0) == int64_t(image.size())
                        ? Status::Ok()
                        : Status::Io(TK_ERR_WRITE_FAULT);
    if (!file.Reset().ok()) result = Status::Io(TK_ERR_WRITE_FAULT);
    // A memo file that is not whole would pass for a sound one at the next open.
    if (!result.ok()) ::unlink(memoPath);
    return result;
}

void ReleaseAll(DbfTable* table)
{
    table->memoBuffers.clear();
    table->memoHeader = MemoHeader{};
}

void FillBuffers(DbfTable* table, int32_t)
{
    const auto kind = memo::KindOf(table);
    for (MemoBufferNode& node : table->memoBuffers) {
        // Cleared first, so that a failed read never shows another record's text.
        std::memset(node.buffer.get(), 0, size_t(node.size));
        if (!kind || !table->memoFile.isOpen()) continue;
        uint32_t got = 0;
        (void)memo::ReadIntoBuffer(table, *kind, table->FieldData(node.field),
                                   size_t(table->fields[size_t(node.field)].width),
                                   node.buffer.get(), uint32_t(std::min(node.size, kMaxReadSize)),
                                   &got);
    }
}

}  // namespace tk::memo_hooks
