/*
 * Moves whole memo texts between a record's field bytes and the memo file, and resets that file
 * for a zap. Reading and storing only translate between field bytes and a block number; the
 * readers and AppendText do the file work. The two writing paths hold a MemoLock while they write.
 */
#include "memo/memo_text.h"

#include <span>
#include <vector>

#include "memo/memo_store.h"

namespace tk::memo {
namespace {

size_t WidthOf(const DbfTable* table, int field)
{
    return size_t(table->fields[size_t(field)].width);
}

}  // namespace

Status ReadWholeText(DbfTable* table, int field, const uint8_t* fieldBytes, std::string& text)
{
    text.clear();
    const auto kind = OpenKindOf(table);
    if (!kind) return Status::Invalid(TK_ERR_NO_FIELD);
    const int64_t block = BlockOfField(fieldBytes, WidthOf(table, field));
    if (block <= 0) return Status::Ok();
    // The cast below would cut a larger number to 32 bits: 4294967297 would read block 1, another
    // record's memo.
    if (block > int64_t(UINT32_MAX)) return Status::NotFound(TK_ERR_TOO_WIDE);
    return ReadWholeMemo(table, *kind, uint32_t(block), &text);
}

Status StoreWholeText(DbfTable* table, int field, std::string_view text, uint8_t* fieldBytes)
{
    const auto kind = OpenKindOf(table);
    if (!kind) return Status::Invalid(TK_ERR_NO_FIELD);
    const size_t width = WidthOf(table, field);
    // Returns before the read-only check and the lock, because blanking the field needs no memo
    // file access.
    if (text.empty()) return EncodeBlockField(0, fieldBytes, width);
    // Room for the largest block header and end marks within 32 bits.
    if (text.size() > UINT32_MAX - 16) return Status::Invalid(TK_ERR_NO_VALUE);
    if (table->openMode == TK_OPEN_READONLY) return Status::Refused(TK_ERR_ACCESS);
    uint32_t block = 0;
    {
        MemoLock lock(table);
        TK_TRY(lock.Acquire());
        // A failure here returns with fieldBytes untouched, so the record image still names its
        // old memo.
        TK_TRY(AppendText(table, *kind,
                          std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                          &block));
    }
    return EncodeBlockField(block, fieldBytes, width);
}

Status ResetForZap(DbfTable* table)
{
    const auto kind = OpenKindOf(table);
    if (!kind) return Status::Ok();
    const uint32_t blockSize = table->memoHeader.blockSize;
    std::vector<uint8_t> image;
    if (*kind == MemoKind::Db3) {
        image = NewDb3File();
    } else if (*kind == MemoKind::Fpt) {
        image = NewFptFile(blockSize);
    } else {
        // The name field stays as the file has it.
        uint8_t bytes[kDb4HeaderCopySize];
        Db4Header h;
        if (os::ReadAt(table->memoFile.get(), bytes, sizeof bytes, 0) != int64_t(sizeof bytes))
            return Status::Io(TK_ERR_FAILED);
        TK_TRY(DecodeDb4Header(bytes, &h));
        image = NewDb4File(h.name, blockSize);
    }
    MemoLock lock(table);
    TK_TRY(lock.Acquire());
    if (os::WriteAt(table->memoFile.get(), image.data(), image.size(), 0) != int64_t(image.size()))
        return Status::Io(TK_ERR_FAILED);
    // Cuts off the old texts that lie beyond the new image.
    TK_TRY(os::SetFileSize(table->memoFile.get(), image.size()));
    // Keeps the table's copy of the header in step with the file. For FoxPro the header is rounded
    // up to whole blocks: 512 header bytes give 8 with 64-byte blocks and 1 with 1024-byte blocks.
    table->memoHeader.next =
        *kind == MemoKind::Fpt ? (kHeaderBytes + blockSize - 1) / blockSize : 1;
    return Status::Ok();
}

}  // namespace tk::memo
