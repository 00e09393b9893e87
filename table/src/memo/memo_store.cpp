#include "memo/memo_store.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/coding.h"
#include "dbf/header.h"
#include "memo/memo_block.h"

namespace tk::memo {
namespace {

constexpr uint64_t kLockOffset = 4;
constexpr uint64_t kLockLength = 4;
constexpr int kLockTries = 11;
std::atomic<int> lockWaitMs{kLockTries * os::kMemoLockTimeoutMs};

constexpr Status kUnreachable = Status::NotFound(TK_ERR_TOO_WIDE);
constexpr Status kReadFailed = Status::Io(TK_ERR_NO_VALUE);
constexpr Status kUnsound = Status::Corrupt(TK_ERR_NO_FIELD);
constexpr size_t kScanChunk = 16384;
constexpr size_t kBlockDigits = 10;

os::FileHandle FileOf(const DbfTable* table)
{
    return table->memoFile.get();
}
uint32_t BlockSizeOf(const DbfTable* table, MemoKind kind)
{
    return kind == MemoKind::Db3 ? kDb3BlockSize : table->memoHeader.blockSize;
}
uint64_t OffsetOf(uint32_t block, uint32_t blockSize)
{
    return uint64_t(block) * blockSize;
}

Status FileSize(const DbfTable* table, uint64_t* size)
{
    const int64_t s = os::FileSize(FileOf(table));
    if (s < 0) return kReadFailed;
    *size = uint64_t(s);
    return Status::Ok();
}

// Exactly `count` bytes at `offset`; a short read fails like a failed one.
bool ReadExactly(const DbfTable* table, void* into, size_t count, uint64_t offset)
{
    return os::ReadAt(FileOf(table), into, count, offset) == int64_t(count);
}
bool WriteExactly(const DbfTable* table, const void* from, size_t count, uint64_t offset)
{
    return os::WriteAt(FileOf(table), from, count, offset) == int64_t(count);
}

// Cuts the file back to the `size` bytes it had before a write at its end failed (on a
// full disk the bytes that did go in take room).  A file that cannot be cut keeps a
// tail, which the placement of new blocks steps over.
void CutBack(DbfTable* table, uint64_t size)
{
    (void)os::SetFileSize(FileOf(table), size);
}

// Writes `bytes` at `at` into a file of `size` bytes so that a failure changes no byte
// the file held: what lies beyond the end goes first (a full disk stops it before any
// old byte is touched), then what lies within the file, in one call; a failure cuts the
// file back.  A write wholly within the file is one call.
bool WriteOver(DbfTable* table, std::span<const uint8_t> bytes, uint64_t at, uint64_t size)
{
    const uint64_t end = at + bytes.size();
    const size_t inside = at >= size ? 0 : size_t(std::min(end, size) - at);
    bool written = true;
    if (inside < bytes.size())
        written = WriteExactly(table, bytes.data() + inside, bytes.size() - inside, at + inside);
    if (written && inside > 0) written = WriteExactly(table, bytes.data(), inside, at);
    if (!written && end > size) CutBack(table, size);
    return written;
}

// Where the text of a memo lies in the file.
struct Extent {
    uint64_t offset = 0;
    uint64_t length = 0;
};

// dBASE III: from the block's first byte to the first 0x1A, or to the end of the file.
Status LocateDb3(const DbfTable* table, uint32_t block, uint64_t size, Extent* out)
{
    const uint64_t start = OffsetOf(block, kDb3BlockSize);
    std::vector<uint8_t> chunk(kScanChunk);
    for (uint64_t at = start; at < size;) {
        const size_t want = size_t(std::min<uint64_t>(chunk.size(), size - at));
        const int64_t got = os::ReadAt(FileOf(table), chunk.data(), want, at);
        if (got <= 0) return kReadFailed;
        bool terminated = false;
        const uint32_t n = Db3TextLength({chunk.data(), size_t(got)}, &terminated);
        if (terminated) {
            *out = {start, at + n - start};
            return Status::Ok();
        }
        at += uint64_t(got);
    }
    *out = {start, size - start};
    return Status::Ok();
}

Status ReadDb4Header(const DbfTable* table, uint32_t block, uint64_t size, Db4UsedHeader* h)
{
    const uint64_t at = OffsetOf(block, table->memoHeader.blockSize);
    uint8_t bytes[kDb4UsedHeaderSize];
    if (!ReadExactly(table, bytes, sizeof bytes, at)) return kReadFailed;
    TK_TRY(DecodeDb4UsedHeader(bytes, h).WithCode(TK_ERR_NO_FIELD));
    return at + h->length <= size ? Status::Ok() : kUnsound;
}

// The text of the memo at `block`, checked against the file: a block header that lies
// about its length never makes a read or an allocation larger than the file.
Status Locate(const DbfTable* table, MemoKind kind, uint32_t block, Extent* out)
{
    uint64_t size = 0;
    TK_TRY(FileSize(table, &size));
    const uint32_t blockSize = BlockSizeOf(table, kind);
    const uint64_t at = OffsetOf(block, blockSize);
    if (at >= size) return kUnreachable;
    switch (kind) {
        case MemoKind::Db3:
            return LocateDb3(table, block, size, out);
        case MemoKind::Db4: {
            Db4UsedHeader h;
            TK_TRY(ReadDb4Header(table, block, size, &h));
            *out = {at + h.offset, h.TextLength()};
            return Status::Ok();
        }
        case MemoKind::Fpt: {
            uint8_t bytes[kFptBlockHeaderSize];
            FptBlockHeader h;
            if (!ReadExactly(table, bytes, sizeof bytes, at)) return kReadFailed;
            TK_TRY(DecodeFptBlockHeader(bytes, &h).WithCode(TK_ERR_NO_VALUE));
            if (at + kFptBlockHeaderSize + h.length > size) return kUnsound;
            *out = {at + kFptBlockHeaderSize, h.length};
            return Status::Ok();
        }
    }
    return kUnsound;
}

// A reader's failure as a writer of the kind reports it: I/O failures take the kind's
// code, a damaged memo or list stays -5.
Status AsWriteFailure(Status status, MemoKind kind)
{
    return status.Is(Cause::Io) ? status.WithCode(WriteFailureCode(kind)) : status;
}

// ---- the head of the file ----------------------------------------------------------

Status ReadHead(const DbfTable* table, MemoKind kind, uint32_t* value)
{
    uint8_t bytes[4];
    if (!ReadExactly(table, bytes, sizeof bytes, 0)) return Status::Io(WriteFailureCode(kind));
    *value = kind == MemoKind::Fpt ? coding::GetBe32(bytes) : coding::GetLe32(bytes);
    return Status::Ok();
}

Status WriteHead(DbfTable* table, MemoKind kind, uint32_t value)
{
    uint8_t bytes[4];
    if (kind == MemoKind::Fpt)
        coding::PutBe32(bytes, value);
    else
        coding::PutLe32(bytes, value);
    if (!WriteExactly(table, bytes, sizeof bytes, 0)) return Status::Io(WriteFailureCode(kind));
    table->memoHeader.next = value;
    return Status::Ok();
}

// The blocks that hold data: the size in blocks, rounded up, except that a last block
// holding only the end mark of a new file counts as free.
Status DataBlocks(const DbfTable* table, MemoKind kind, uint64_t size, uint64_t* blocks)
{
    const uint32_t blockSize = BlockSizeOf(table, kind);
    uint64_t n = (size + blockSize - 1) / blockSize;
    if (size % blockSize == 1) {
        uint8_t last = 0;
        if (!ReadExactly(table, &last, 1, size - 1)) return Status::Io(WriteFailureCode(kind));
        if (last == kEndMark) --n;
    }
    *blocks = n;
    return Status::Ok();
}

// Where a new memo may start when the header names `head`: never before the data at
// the end of the file (whatever a foreign writer left in the header, or a tail that a
// stopped write left inside a block), and never further behind it than the one block
// the format's writers may skip (a head far beyond the end would grow the file by the
// gap).  Gives the file's size too.
Status AppendBlock(const DbfTable* table, MemoKind kind, uint32_t head, uint64_t* at,
                   uint64_t* size)
{
    uint64_t blocks = 0;
    TK_TRY(AsWriteFailure(FileSize(table, size), kind));
    TK_TRY(DataBlocks(table, kind, *size, &blocks));
    *at = std::max<uint64_t>({head <= blocks + 1 ? head : blocks, blocks, 1});
    return Status::Ok();
}

// A block number every field can name, with room for `blocks` more behind it.
bool FitsField(uint64_t block, uint64_t blocks)
{
    return block + blocks <= UINT32_MAX;
}

// ---- dBASE III -------------------------------------------------------------------------

Status WriteDb3At(DbfTable* table, uint32_t block, std::span<const uint8_t> text, uint64_t size)
{
    const std::vector<uint8_t> stored = EncodeDb3Memo(text);
    return WriteOver(table, stored, OffsetOf(block, kDb3BlockSize), size)
               ? Status::Ok()
               : Status::Io(TK_ERR_DB3_MEMO_IO);
}

// The memo first, then the header's next free block: stopped between the two, the
// memo is a tail behind the data that the next placement steps over.
Status AppendDb3(DbfTable* table, std::span<const uint8_t> text, uint64_t next, uint64_t size,
                 uint32_t* block)
{
    const uint32_t need = Db3BlocksFor(uint32_t(text.size()));
    if (!FitsField(next, need)) return kUnsound;
    TK_TRY(WriteDb3At(table, uint32_t(next), text, size));
    if (const Status moved = WriteHead(table, MemoKind::Db3, uint32_t(next + need)); !moved.ok()) {
        CutBack(table, size);
        return moved;
    }
    *block = uint32_t(next);
    return Status::Ok();
}

Status PlaceDb3(DbfTable* table, uint32_t old, std::span<const uint8_t> text, uint32_t* block)
{
    uint32_t head = 0;
    uint64_t next = 0, size = 0;
    TK_TRY(ReadHead(table, MemoKind::Db3, &head));
    TK_TRY(AppendBlock(table, MemoKind::Db3, head, &next, &size));
    if (old == 0) return AppendDb3(table, text, next, size, block);
    if (old >= next) return kUnreachable;
    Extent extent;
    TK_TRY(AsWriteFailure(Locate(table, MemoKind::Db3, old, &extent), MemoKind::Db3));
    const uint32_t need = Db3BlocksFor(uint32_t(text.size()));
    const uint64_t have = Db3BlocksFor(uint32_t(std::min<uint64_t>(extent.length, UINT32_MAX - 2)));
    const bool last = old + have >= next;
    if (!last && need > have) return AppendDb3(table, text, next, size, block);
    if (last && !FitsField(old, need)) return kUnsound;
    // The end moves first, so that no other memo can be placed over the grown one; a
    // failed write puts it back (the old text is untouched: see WriteOver).
    const bool grows = last && old + need > next;
    if (grows) TK_TRY(WriteHead(table, MemoKind::Db3, old + need));
    if (const Status written = WriteDb3At(table, old, text, size); !written.ok()) {
        if (grows) (void)WriteHead(table, MemoKind::Db3, head);
        return written;
    }
    *block = old;
    return Status::Ok();
}

// ---- dBASE IV --------------------------------------------------------------------------

constexpr Status kDb4Io = Status::Io(TK_ERR_FAILED);

// One step of a free-list walk: the run at `block`, read and checked against its
// predecessor and the file.
struct Walk {
    const DbfTable* table;
    uint32_t blockSize;
    uint64_t size;
    uint64_t blocks;  // data blocks of the file

    // Whether the list ends at `block`: fewer than a run's 8 bytes lie there, or what a
    // placement at the end of the file left when it was stopped before the link that
    // hands its blocks out: a used memo, whole or cut short, that reaches the end of the
    // file.  (A free run never reads so: its count would pass the next link.)
    bool EndsAt(uint32_t block) const
    {
        if (OffsetOf(block, blockSize) + kDb4RunSize > size) return true;
        uint8_t bytes[kDb4UsedHeaderSize];
        Db4UsedHeader h;
        return ReadExactly(table, bytes, sizeof bytes, OffsetOf(block, blockSize)) &&
               DecodeDb4UsedHeader(bytes, &h).ok() &&
               uint64_t(block) + CeilDiv(h.length, blockSize) >= blocks;
    }

    Status Read(uint32_t block, uint32_t previous, Db4FreeRun* run) const
    {
        // Links ascend, so a walk ends within the file's block count.
        if (block <= previous) return kUnsound;
        uint8_t bytes[kDb4RunSize];
        if (!ReadExactly(table, bytes, sizeof bytes, OffsetOf(block, blockSize))) return kDb4Io;
        TK_TRY(DecodeDb4FreeRun(bytes, run));
        if (run->count == 0 || run->next <= block || uint64_t(block) + run->count > run->next ||
            uint64_t(block) + run->count > blocks)
            return kUnsound;
        return Status::Ok();
    }
    // The end link may lie one block beyond the data (the format's writers advance one
    // block more when a memo fills its last block exactly); further is no sound list.
    Status CheckEnd(uint32_t block) const
    {
        return block != 0 && block <= blocks + 1 ? Status::Ok() : kUnsound;
    }
};

Status StartWalk(const DbfTable* table, Walk* walk, uint32_t* head)
{
    Walk w{table, table->memoHeader.blockSize, 0, 0};
    TK_TRY(AsWriteFailure(FileSize(table, &w.size), MemoKind::Db4));
    TK_TRY(DataBlocks(table, MemoKind::Db4, w.size, &w.blocks));
    TK_TRY(ReadHead(table, MemoKind::Db4, head));
    if (*head == 0) return kUnsound;
    *walk = w;
    return Status::Ok();
}

// The first u32 of the header (predecessor 0) or of a free run.
Status WriteLink(DbfTable* table, uint32_t predecessor, uint32_t value)
{
    if (predecessor == 0) return WriteHead(table, MemoKind::Db4, value);
    uint8_t bytes[4];
    coding::PutLe32(bytes, value);
    return WriteExactly(table, bytes, sizeof bytes,
                        OffsetOf(predecessor, table->memoHeader.blockSize))
               ? Status::Ok()
               : kDb4Io;
}

Status WriteDb4At(DbfTable* table, uint32_t block, std::span<const uint8_t> text, uint64_t size)
{
    const uint32_t blockSize = table->memoHeader.blockSize;
    const std::vector<uint8_t> stored = EncodeDb4Memo(text, blockSize);
    return WriteOver(table, stored, OffsetOf(block, blockSize), size) ? Status::Ok() : kDb4Io;
}

// Into a free run: the run leaves the list before the memo goes into it, so that a
// process stopped between the two leaves lost space, never a link to a memo's header.
// A failed write puts the run back (its own bytes first).
Status TakeRun(DbfTable* table, const Walk& walk, uint32_t predecessor, uint32_t current,
               const Db4FreeRun& run, std::span<const uint8_t> text)
{
    TK_TRY(WriteLink(table, predecessor, run.next));
    const Status written = WriteDb4At(table, current, text, walk.size);
    if (!written.ok()) {
        uint8_t bytes[kDb4RunSize];
        EncodeDb4FreeRun(run, bytes);
        if (WriteExactly(table, bytes, sizeof bytes, OffsetOf(current, walk.blockSize)))
            (void)WriteLink(table, predecessor, current);
    }
    return written;
}

// The first free run that takes the text whole, else the end of the file, where the
// memo is written before the link that hands its blocks out (stopped between the two,
// it is a tail the list ends at: see Walk::EndsAt).
Status AllocateDb4(DbfTable* table, std::span<const uint8_t> text, uint32_t* block)
{
    const uint32_t n = uint32_t(text.size());
    Walk walk;
    uint32_t current = 0;
    TK_TRY(StartWalk(table, &walk, &current));
    for (uint32_t predecessor = 0;;) {
        if (walk.EndsAt(current)) {
            TK_TRY(walk.CheckEnd(current));
            const uint64_t at = std::max<uint64_t>(current, walk.blocks);
            const uint32_t advance = Db4AppendAdvance(n, walk.blockSize);
            if (!FitsField(at, advance)) return kUnsound;
            TK_TRY(WriteDb4At(table, uint32_t(at), text, walk.size));
            if (const Status linked = WriteLink(table, predecessor, uint32_t(at + advance));
                !linked.ok()) {
                CutBack(table, walk.size);
                return linked;
            }
            *block = uint32_t(at);
            return Status::Ok();
        }
        Db4FreeRun run;
        TK_TRY(walk.Read(current, predecessor, &run));
        if (Db4FitsRun(n, walk.blockSize, run.count)) {
            TK_TRY(TakeRun(table, walk, predecessor, current, run, text));
            *block = current;
            return Status::Ok();
        }
        predecessor = current;
        current = run.next;
    }
}

// Inserts the blocks of the used memo at `block` into the list before the first run
// above it.  A block that is not a used memo, or that lies inside a free run, is not
// freed: that is how a second free of one memo is caught.
Status FreeDb4(DbfTable* table, uint32_t block)
{
    Walk walk;
    uint32_t current = 0;
    TK_TRY(StartWalk(table, &walk, &current));
    Db4UsedHeader used;
    TK_TRY(AsWriteFailure(ReadDb4Header(table, block, walk.size, &used), MemoKind::Db4));
    const uint32_t count = CeilDiv(used.length, walk.blockSize);
    for (uint32_t predecessor = 0;;) {
        if (current > block) {
            if (uint64_t(block) + count > current) return kUnsound;
            uint8_t bytes[kDb4RunSize];
            EncodeDb4FreeRun(Db4FreeRun{current, count}, bytes);
            if (!WriteExactly(table, bytes, sizeof bytes, OffsetOf(block, walk.blockSize)))
                return kDb4Io;
            return WriteLink(table, predecessor, block);
        }
        if (current == block || walk.EndsAt(current)) return kUnsound;
        Db4FreeRun run;
        TK_TRY(walk.Read(current, predecessor, &run));
        if (uint64_t(current) + run.count > block) return kUnsound;
        predecessor = current;
        current = run.next;
    }
}

Status PlaceDb4(DbfTable* table, uint32_t old, std::span<const uint8_t> text, uint32_t* block)
{
    const uint32_t blockSize = table->memoHeader.blockSize;
    if (old != 0) {
        uint64_t size = 0;
        Db4UsedHeader h;
        TK_TRY(AsWriteFailure(FileSize(table, &size), MemoKind::Db4));
        if (OffsetOf(old, blockSize) >= size) return kUnreachable;
        TK_TRY(AsWriteFailure(ReadDb4Header(table, old, size, &h), MemoKind::Db4));
        if (text.size() <= Db4Room(h, blockSize)) {
            // The block header and the text in one write: never the one without the other.
            h.length = uint32_t(text.size()) + h.offset;
            std::vector<uint8_t> stored(h.offset + text.size());
            EncodeDb4UsedHeader(h, stored);
            std::copy(text.begin(), text.end(), stored.begin() + h.offset);
            if (!WriteOver(table, stored, OffsetOf(old, blockSize), size)) return kDb4Io;
            *block = old;
            return Status::Ok();
        }
    }
    return AllocateDb4(table, text, block);
}

// ---- FoxPro ----------------------------------------------------------------------------

constexpr Status kFptIo = Status::Io(TK_ERR_DB3_MEMO_IO);

// The memo first, then the header's next free block (as for dBASE III).
Status AppendFpt(DbfTable* table, std::span<const uint8_t> text, uint32_t* block)
{
    const uint32_t blockSize = table->memoHeader.blockSize;
    uint32_t head = 0;
    uint64_t at = 0, size = 0;
    TK_TRY(ReadHead(table, MemoKind::Fpt, &head));
    TK_TRY(AppendBlock(table, MemoKind::Fpt, head, &at, &size));
    const uint64_t end = at * blockSize + kFptBlockHeaderSize + text.size();
    if (!FitsField(at, 0) || end / blockSize + 1 > UINT32_MAX) return kUnsound;
    const uint32_t next = FptNextFreeAfter(end, blockSize);
    const std::vector<uint8_t> stored = EncodeFptMemo(text);
    if (!WriteOver(table, stored, at * blockSize, size)) return kFptIo;
    if (const Status moved = WriteHead(table, MemoKind::Fpt, next); !moved.ok()) {
        CutBack(table, size);
        return moved;
    }
    *block = uint32_t(at);
    return Status::Ok();
}

Status PlaceFpt(DbfTable* table, uint32_t old, std::span<const uint8_t> text, uint32_t* block)
{
    const uint32_t blockSize = table->memoHeader.blockSize;
    uint64_t size = 0;
    TK_TRY(AsWriteFailure(FileSize(table, &size), MemoKind::Fpt));
    const uint64_t at = OffsetOf(old, blockSize);
    if (old != 0 && at + kFptBlockHeaderSize <= size) {
        uint8_t bytes[kFptBlockHeaderSize];
        FptBlockHeader h;
        if (!ReadExactly(table, bytes, sizeof bytes, at)) return kFptIo;
        TK_TRY(DecodeFptBlockHeader(bytes, &h).WithCode(TK_ERR_DB3_MEMO_IO));
        // Only a length the file holds says how much room the old blocks have.
        const bool sound = at + kFptBlockHeaderSize + h.length <= size;
        if (sound && text.size() <= FptRoom(h.length, blockSize)) {
            // The block header (its type kept) and the text in one write.
            std::vector<uint8_t> stored = EncodeFptMemo(text);
            h.length = uint32_t(text.size());
            EncodeFptBlockHeader(h, stored);
            if (!WriteOver(table, stored, at, size)) return kFptIo;
            *block = old;
            return Status::Ok();
        }
    }
    return AppendFpt(table, text, block);
}

}  // namespace

std::optional<MemoKind> KindOf(const DbfTable* table)
{
    switch (uint8_t(table->signature)) {
        case dbf::kSigDb3Memo:
            return MemoKind::Db3;
        case dbf::kSigDb4Memo:
            return MemoKind::Db4;
        case dbf::kSigFoxMemo:
            return MemoKind::Fpt;
        default:
            return std::nullopt;
    }
}

std::optional<MemoKind> OpenKindOf(const DbfTable* table)
{
    return table->memoFile.isOpen() ? KindOf(table) : std::nullopt;
}

int64_t BlockOfField(const uint8_t* bytes, size_t width)
{
    size_t i = 0;
    while (i < width && (bytes[i] == ' ' || bytes[i] == '\t')) ++i;
    bool negative = false;
    if (i < width && (bytes[i] == '+' || bytes[i] == '-')) negative = bytes[i++] == '-';
    int64_t value = 0;
    for (; i < width && bytes[i] >= '0' && bytes[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (bytes[i] - '0'), INT64_MAX / 10);
    return negative ? -value : value;
}

Status EncodeBlockField(uint32_t block, uint8_t* bytes, size_t width)
{
    char text[kBlockDigits + 1];
    if (block == 0)
        std::memset(text, ' ', kBlockDigits);
    else
        std::snprintf(text, sizeof text, "%10u", block);
    const char* digits = text;
    size_t length = kBlockDigits;
    if (width < kBlockDigits) {
        const size_t skip = kBlockDigits - width;
        if (std::any_of(text, text + skip, [](char c) { return c != ' '; }))
            return Status::Invalid(TK_ERR_TOO_WIDE);
        digits += skip;
        length = width;
    }
    std::memset(bytes, ' ', width);
    std::memcpy(bytes, digits, length);
    return Status::Ok();
}

Status ReadText(DbfTable* table, MemoKind kind, uint32_t block, uint8_t* into, uint32_t limit,
                uint32_t* got)
{
    if (kind == MemoKind::Db3) {
        uint64_t size = 0;
        TK_TRY(FileSize(table, &size));
        const uint64_t at = OffsetOf(block, kDb3BlockSize);
        if (at >= size) return kUnreachable;
        const size_t want = size_t(std::min<uint64_t>(limit, size - at));
        const int64_t read = os::ReadAt(FileOf(table), into, want, at);
        if (read < 0) return kReadFailed;
        *got = Db3TextLength({into, size_t(read)});
        return Status::Ok();
    }
    Extent extent;
    TK_TRY(Locate(table, kind, block, &extent));
    if (kind == MemoKind::Db4 && extent.length > limit) return Status::Invalid(TK_ERR_NOT_MEMO);
    const size_t want = size_t(std::min<uint64_t>(extent.length, limit));
    if (!ReadExactly(table, into, want, extent.offset)) return kReadFailed;
    *got = uint32_t(want);
    return Status::Ok();
}

Status ReadIntoBuffer(DbfTable* table, MemoKind kind, const uint8_t* fieldBytes, size_t width,
                      char* buffer, uint32_t size, uint32_t* got)
{
    *got = 0;
    const int64_t block = BlockOfField(fieldBytes, width);
    uint8_t* into = reinterpret_cast<uint8_t*>(buffer);
    if (block <= 0) {
        into[0] = 0;
        return Status::Ok();
    }
    if (block > int64_t(UINT32_MAX)) return kUnreachable;
    // Room for the NUL behind the text, whatever the kind.
    TK_TRY(ReadText(table, kind, uint32_t(block), into, size - 1, got));
    std::memset(into + *got, 0, size - *got);
    return Status::Ok();
}

Status ReadWholeMemo(DbfTable* table, MemoKind kind, uint32_t block, std::string* text)
{
    Extent extent;
    TK_TRY(Locate(table, kind, block, &extent));
    text->resize(size_t(extent.length));
    if (!ReadExactly(table, text->data(), text->size(), extent.offset)) return kReadFailed;
    return Status::Ok();
}

Status TextLength(DbfTable* table, MemoKind kind, uint32_t block, uint64_t* length)
{
    Extent extent;
    TK_TRY(Locate(table, kind, block, &extent));
    *length = extent.length;
    return Status::Ok();
}

MemoLock::~MemoLock()
{
    if (held_) (void)os::UnlockRange(FileOf(table_), kLockOffset, kLockLength);
}

Status MemoLock::Acquire()
{
    // Waited for without the process mutex: other threads go on meanwhile.
    const Status locked =
        os::LockRange(FileOf(table_), kLockOffset, kLockLength, lockWaitMs.load());
    if (!locked.ok()) return Status::Refused(TK_ERR_ACCESS);
    held_ = true;
    return Status::Ok();
}

int SetMemoLockWaitMs(int ms)
{
    return lockWaitMs.exchange(std::max(ms, 0));
}

int16_t WriteFailureCode(MemoKind kind)
{
    return kind == MemoKind::Db4 ? TK_ERR_FAILED : TK_ERR_DB3_MEMO_IO;
}

Status PlaceText(DbfTable* table, MemoKind kind, uint32_t old, std::span<const uint8_t> text,
                 uint32_t* block)
{
    if (kind == MemoKind::Db4 && table->memoHeader.blockSize < kMinBlockSize)
        return Status::Invalid(TK_ERR_NO_FIELD);
    switch (kind) {
        case MemoKind::Db3:
            return PlaceDb3(table, old, text, block);
        case MemoKind::Db4:
            return PlaceDb4(table, old, text, block);
        case MemoKind::Fpt:
            return PlaceFpt(table, old, text, block);
    }
    return kUnsound;
}

Status AppendText(DbfTable* table, MemoKind kind, std::span<const uint8_t> text, uint32_t* block)
{
    return PlaceText(table, kind, 0, text, block);
}

Status ReleaseBlocks(DbfTable* table, MemoKind kind, uint32_t block)
{
    if (kind != MemoKind::Db4 || block == 0) return Status::Ok();
    if (table->memoHeader.blockSize < kMinBlockSize) return Status::Invalid(TK_ERR_NO_FIELD);
    return FreeDb4(table, block);
}

Status CheckFreeList(DbfTable* table, uint32_t* runs)
{
    Walk walk;
    uint32_t current = 0;
    TK_TRY(StartWalk(table, &walk, &current));
    *runs = 0;
    for (uint32_t previous = 0; !walk.EndsAt(current); ++*runs) {
        Db4FreeRun run;
        TK_TRY(walk.Read(current, previous, &run));
        previous = current;
        current = run.next;
    }
    return walk.CheckEnd(current);
}

}  // namespace tk::memo
