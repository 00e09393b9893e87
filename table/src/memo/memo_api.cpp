// The exported Memo functions: 16-bit lengths over the memo engine of memo_store.h.
//
// A memo write or delete changes only the memo field's bytes of the stored record (and
// of the record buffer while it holds that record): unsaved edits of other fields stay
// in the buffer, and since memo fields are never part of a key no index is touched.
#include <algorithm>
#include <cstring>
#include <new>
#include <span>

#include "base/c_guard.h"
#include "convert/convert.h"
#include "field/field_access.h"
#include "memo/memo_store.h"
#include "settings/settings.h"

namespace tk::memo {
namespace {

constexpr Status kNotReached = Status::NotFound(TK_ERR_FAILED);
constexpr Status kNoMemoKind = Status::Invalid(TK_ERR_NO_FIELD);

// False both for a field that does not exist and for one of another type. The helpers below index
// the field arrays unchecked, so callers test this first.
bool IsMemoField(DbfTable* table, int16_t field)
{
    const field::FieldSlot slot = field::FieldAt(table, field);
    return slot && slot.Type() == 'M';
}

// Record 0 stands for the current record number.
int32_t Target(const DbfTable* table, int32_t n)
{
    return n == 0 ? table->recno : n;
}

// The readers load record n, as DbfGo does.
Status Load(DbfTable* table, int32_t n)
{
    // A number below 1 is refused before the cursor moves, which also covers record 0 when there
    // is no current record.
    return n >= 1 && RecordGo(table, n) == n ? Status::Ok() : kNotReached;
}

// The writers move only when n is not the current record, so that unsaved edits of the
// current one survive; the record must exist either way.
Status Reach(DbfTable* table, int32_t n)
{
    if (n < 1) return kNotReached;
    if (n != table->recno) return Load(table, n);
    // The current record may lie beyond a stale count, so the header is read again before the
    // record is refused.
    if (n > table->recordCount) (void)HeaderReload(table);
    return n <= table->recordCount ? Status::Ok() : kNotReached;
}

uint64_t StoredFieldOffset(const DbfTable* table, int16_t field, int32_t n)
{
    return RecordPosition(table, n) + table->fieldOffsets[size_t(field)];
}

size_t WidthOf(const DbfTable* table, int16_t field)
{
    return size_t(table->fields[size_t(field)].width);
}

// The block the stored record n's memo field names (0 for none).
Status StoredBlock(DbfTable* table, int16_t field, int32_t n, uint32_t* block)
{
    // The number comes from the file and not from the record buffer, whose copy of the field may
    // hold unsaved changes.
    std::vector<uint8_t> bytes(WidthOf(table, field));
    if (os::ReadAt(table->tableFile.get(), bytes.data(), bytes.size(),
                   StoredFieldOffset(table, field, n)) != int64_t(bytes.size()))
        return Status::Io(TK_ERR_FAILED);
    const int64_t value = BlockOfField(bytes.data(), bytes.size());
    // A ten-digit field can hold 9,999,999,999, more than the 4,294,967,295 a block number can
    // reach; narrowing it would name some other memo's block.
    if (value > int64_t(UINT32_MAX)) return Status::NotFound(TK_ERR_TOO_WIDE);
    *block = value > 0 ? uint32_t(value) : 0;
    return Status::Ok();
}

Status StoreBlock(DbfTable* table, int16_t field, int32_t n, uint32_t block)
{
    std::vector<uint8_t> bytes(WidthOf(table, field));
    // Encoding comes before the write, so a number that cannot be encoded leaves the stored field
    // untouched.
    TK_TRY(EncodeBlockField(block, bytes.data(), bytes.size()));
    if (os::WriteAt(table->tableFile.get(), bytes.data(), bytes.size(),
                    StoredFieldOffset(table, field, n)) != int64_t(bytes.size()))
        return Status::Io(TK_ERR_FAILED);
    RecordStored(table, n, table->fieldOffsets[size_t(field)], bytes.data(), bytes.size());
    table->dirty = 1;
    // Without this copy, a later save of the buffered record would put the old block number back,
    // although its blocks may have been freed.
    if (!table->noRecord && table->recno == n)
        std::memcpy(table->FieldData(field), bytes.data(), bytes.size());
    return Status::Ok();
}

Status RefuseReadOnly(const DbfTable* table)
{
    return table->openMode == TK_OPEN_READONLY ? Status::Refused(TK_ERR_ACCESS) : Status::Ok();
}

// Blanks the stored field of record n (which the caller reached), then frees the
// blocks it named.
Status DeleteReached(DbfTable* table, MemoKind kind, int16_t field, int32_t n)
{
    TK_TRY(RefuseReadOnly(table));
    MemoLock lock(table);
    TK_TRY(lock.Acquire());
    // The old number is read only once the memo lock is held, so another writer using this lock
    // cannot replace the memo between the read and the release.
    uint32_t old = 0;
    TK_TRY(StoredBlock(table, field, n, &old));
    if (old == 0) return Status::Ok();
    // The field is blanked before the blocks are freed. If the release then fails, the blocks are
    // lost, but no field names blocks that could be given to another memo.
    TK_TRY(StoreBlock(table, field, n, 0));
    return ReleaseBlocks(table, kind, old);
}

// New blocks first, then the field, then the old blocks freed: whatever fails, the
// field names a whole memo, the old one until the new one is complete.
Status WriteReached(DbfTable* table, MemoKind kind, int16_t field, int32_t n,
                    std::span<const uint8_t> text)
{
    TK_TRY(RefuseReadOnly(table));
    MemoLock lock(table);
    TK_TRY(lock.Acquire());
    uint32_t old = 0, block = 0;
    TK_TRY(StoredBlock(table, field, n, &old));
    TK_TRY(PlaceText(table, kind, old, text, &block));
    // The same block means the text went into the old memo's place. The field is already right,
    // and going on would free the memo just written.
    if (block == old) return Status::Ok();
    // No field names the new blocks yet, so they are given back and the old memo stays in force.
    // The caller gets the store's error, not that of the release.
    if (const Status stored = StoreBlock(table, field, n, block); !stored.ok()) {
        (void)ReleaseBlocks(table, kind, block);
        return stored;
    }
    // The new memo stands; blocks that cannot be freed are only lost space.
    (void)ReleaseBlocks(table, kind, old);
    return Status::Ok();
}

// Gives 1 or 0, or an error code. It loads record n, so the cursor stays there afterwards; the
// field checks come first, so a wrong field moves nothing.
int16_t Exist(DbfTable* table, int16_t field, int32_t n)
{
    const field::FieldSlot slot = field::FieldAt(table, field);
    if (!slot) return TK_ERR_NO_FIELD;
    if (slot.Type() != 'M') return TK_ERR_NOT_MEMO;
    if (!Load(table, Target(table, n)).ok()) return TK_ERR_FAILED;
    return BlockOfField(slot.bytes, slot.width) > 0 ? 1 : 0;
}

int16_t Length(DbfTable* table, int16_t field, int32_t n)
{
    const int16_t exists = Exist(table, field, n);
    // An empty memo field ends here with length 0, an error with its code. Past this point the
    // record buffer holds record n and the field names a block above 0.
    if (exists <= 0) return exists;
    const auto kind = OpenKindOf(table);
    if (!kind) return TK_ERR_NO_FIELD;
    const int64_t block = BlockOfField(table->FieldData(field), WidthOf(table, field));
    uint64_t length = 0;
    const Status measured = block <= int64_t(UINT32_MAX)
                                ? TextLength(table, *kind, uint32_t(block), &length)
                                : Status::NotFound(TK_ERR_TOO_WIDE);
    // Only a corrupt memo keeps its own code; every other failure, an oversized block number
    // included, becomes TK_ERR_FAILED.
    if (measured.Is(Cause::Corrupt)) return measured.code();
    if (!measured.ok()) return TK_ERR_FAILED;
    // A memo of 40,000 bytes is reported as 32,767, because a plain cast would turn the length
    // negative and make it look like an error.
    return int16_t(std::min<uint64_t>(length, INT16_MAX));
}

Status Read(DbfTable* table, int16_t field, int32_t n, char* buffer, int16_t size, int16_t* count)
{
    // Field, buffer and size are checked before the record is loaded, so a call refused for one of
    // them leaves the cursor and its unsaved edits alone.
    if (!IsMemoField(table, field)) return Status::Invalid(TK_ERR_DATE);
    if (buffer == nullptr) return Status::Invalid(TK_ERR_NO_VALUE);
    if (size < 1) return Status::Invalid(TK_ERR_NOT_MEMO);
    TK_TRY(Load(table, Target(table, n)));
    const auto kind = OpenKindOf(table);
    if (!kind) return kNoMemoKind;
    uint32_t got = 0;
    TK_TRY(ReadIntoBuffer(table, *kind, table->FieldData(field), WidthOf(table, field), buffer,
                          uint32_t(size), &got));
    *count = int16_t(got);
    return Status::Ok();
}

int16_t ReadCount(DbfTable* table, int16_t field, int32_t n, char* buffer, int16_t size)
{
    // The result shares one number between byte count and error code, so callers must test its
    // sign before using it as a length.
    int16_t count = 0;
    const Status read = Read(table, field, n, buffer, size, &count);
    return read.ok() ? count : read.code();
}

int16_t ReadFiltered(DbfTable* table, int16_t field, int32_t n, char* buffer, int16_t size)
{
    // A count of 0 can come only from a successful read, which needs a buffer and a size of at
    // least 1, so clearing size bytes is within what the caller declared. After an error the
    // buffer is neither filtered nor cleared here.
    const int16_t count = ReadCount(table, field, n, buffer, size);
    if (count > 0)
        convert::CharReplace(buffer, uint32_t(count), settings::MemoFilterChar(),
                             settings::MemoFilterReplacement());
    else if (count == 0)
        std::memset(buffer, 0, size_t(size));
    return count;
}

Status Delete(DbfTable* table, int16_t field, int32_t n)
{
    if (!IsMemoField(table, field)) return Status::Invalid(TK_ERR_DATE);
    const auto kind = OpenKindOf(table);
    if (!kind) return kNoMemoKind;
    // Record 0 is resolved before Reach, which would refuse it, and DeleteReached needs the real
    // number to find the field's place in the file.
    n = Target(table, n);
    TK_TRY(Reach(table, n));
    return DeleteReached(table, *kind, field, n);
}

int16_t Write(DbfTable* table, int16_t field, int32_t n, const char* text, int16_t length)
{
    if (length < 0) return TK_ERR_NO_VALUE;
    if (!IsMemoField(table, field)) return TK_ERR_DATE;
    const auto kind = OpenKindOf(table);
    if (!kind) return TK_ERR_NO_FIELD;
    n = Target(table, n);
    if (!Reach(table, n).ok()) return TK_ERR_FAILED;
    // Writing nothing removes the memo instead of storing an empty one, and the result is then the
    // delete's status, not a length.
    if (text == nullptr || length == 0) return DeleteReached(table, *kind, field, n).code();
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text), size_t(length));
    const Status written = WriteReached(table, *kind, field, n, bytes);
    // Success returns the length given, so writing 300 bytes yields 300.
    return written.ok() ? length : written.code();
}

// ---- buffers ---------------------------------------------------------------------------

MemoBufferNode* FirstNode(DbfTable* table, int16_t field)
{
    // A field may have several buffers, and the earliest allocated one is found. The pointer leads
    // into the list itself, so it must not be kept across an insertion or removal.
    auto& nodes = table->memoBuffers;
    auto it = std::find_if(nodes.begin(), nodes.end(),
                           [field](const MemoBufferNode& node) { return node.field == field; });
    return it == nodes.end() ? nullptr : &*it;
}

char* AllocBuffer(DbfTable* table, int16_t field, int32_t size)
{
    if (!IsMemoField(table, field) || size < 1) return nullptr;
    MemoBufferNode node;
    node.field = field;
    node.size = size;
    // The trailing parentheses zero the buffer. It does not receive the current record's text
    // here; FillBuffers in memo_hooks.cpp does that.
    node.buffer.reset(new (std::nothrow) char[size_t(size)]());
    if (!node.buffer) return nullptr;
    // The address is taken before the move empties the node. The characters have their own
    // allocation, so the address stays good when the list grows.
    char* buffer = node.buffer.get();
    table->memoBuffers.push_back(std::move(node));
    return buffer;
}

int16_t FreeBuffer(DbfTable* table, int16_t field)
{
    auto& nodes = table->memoBuffers;
    // Each call frees one buffer, the field's earliest, so two allocations need two calls. Finding
    // none also returns 0.
    if (MemoBufferNode* node = FirstNode(table, field))
        nodes.erase(nodes.begin() + (node - nodes.data()));
    return 0;
}

int16_t BlockSize(const DbfTable* table)
{
    const auto kind = OpenKindOf(table);
    // dBASE III has a fixed block size, which also answers for a table without a usable memo kind.
    if (!kind || *kind == MemoKind::Db3) return int16_t(kDb3BlockSize);
    return int16_t(std::min<uint32_t>(table->memoHeader.blockSize, INT16_MAX));
}

int16_t SetDefault(int16_t size)
{
    // The previous size is returned even when the new one is out of range and ignored, so a caller
    // learns whether it was accepted only by asking again.
    const int32_t previous = settings::MemoBlockSize();
    if (size >= int32_t(kMinBlockSize) && size <= int32_t(kMaxBlockSize))
        settings::SetMemoBlockSize(size);
    return int16_t(previous);
}

}  // namespace
}  // namespace tk::memo

using namespace tk::memo;

extern "C" {

TABKIT_API char* MemoAllocBuffer(DbfTable* table, int16_t field, int32_t size)
{
    return tk::Guard<char*>(nullptr, [&] { return AllocBuffer(table, field, size); });
}

TABKIT_API int16_t MemoFreeBuffer(DbfTable* table, int16_t field)
{
    return tk::GuardStatus([&] { return FreeBuffer(table, field); });
}

// The table keeps ownership: the pointer ends with MemoFreeBuffer or when ReleaseAll clears the
// list, and the caller must not free it.
TABKIT_API char* MemoPointer(DbfTable* table, int16_t field)
{
    return tk::Guard<char*>(nullptr, [&] {
        MemoBufferNode* node = FirstNode(table, field);
        return node ? node->buffer.get() : nullptr;
    });
}

TABKIT_API int32_t MemoBufferSize(DbfTable* table, int16_t field)
{
    // 0 clearly means no buffer, as AllocBuffer refuses sizes below 1.
    return tk::Guard<int32_t>(0, [&] {
        MemoBufferNode* node = FirstNode(table, field);
        return node ? node->size : 0;
    });
}

TABKIT_API int16_t MemoExist(DbfTable* table, int16_t field, int32_t record)
{
    return tk::GuardStatus([&] { return Exist(table, field, record); });
}

TABKIT_API int16_t MemoLen(DbfTable* table, int16_t field, int32_t record)
{
    return tk::GuardStatus([&] { return Length(table, field, record); });
}

TABKIT_API int16_t MemoRead(DbfTable* table, int16_t field, int32_t record, char* buffer,
                            int16_t size)
{
    return tk::GuardStatus([&] { return ReadCount(table, field, record, buffer, size); });
}

TABKIT_API int16_t MemoReadFilter(DbfTable* table, int16_t field, int32_t record, char* buffer,
                                  int16_t size)
{
    return tk::GuardStatus([&] { return ReadFiltered(table, field, record, buffer, size); });
}

TABKIT_API int16_t MemoWrite(DbfTable* table, int16_t field, int32_t record, const char* text,
                             int16_t length)
{
    return tk::GuardStatus([&] { return Write(table, field, record, text, length); });
}

TABKIT_API int16_t MemoDelete(DbfTable* table, int16_t field, int32_t record)
{
    return tk::GuardStatus([&] { return Delete(table, field, record); });
}

TABKIT_API int16_t MemoBlockSize(DbfTable* table)
{
    return tk::GuardStatus([&] { return BlockSize(table); });
}

TABKIT_API int16_t SetDefaultBlockSize(int16_t size)
{
    return tk::GuardStatus([&] { return SetDefault(size); });
}

TABKIT_API int16_t GetDefaultBlockSize(void)
{
    return tk::GuardStatus([] { return int16_t(tk::settings::MemoBlockSize()); });
}

}  // extern "C"
