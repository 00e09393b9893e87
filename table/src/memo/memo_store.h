// The memo engine under both the exported 16-bit Memo functions and the whole-text
// path of the table operations: where a memo's text lies, reading it, placing a new
// text, freeing blocks and the memo allocation lock.  Lengths here are 32 bits wide;
// the 16-bit limits belong to the callers.
//
// Every placement and free runs under the memo lock and reads the file's header
// afresh, so that processes sharing the memo file never hand out one block twice.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/status.h"
#include "dbf/table.h"
#include "memo/memo_layout.h"

namespace tk::memo {

// The memo kind a table's signature gives; none for a table without memos.
std::optional<MemoKind> KindOf(const DbfTable* table);
// The same for a table whose memo file is open; none otherwise.
std::optional<MemoKind> OpenKindOf(const DbfTable* table);

// The block a memo field's stored bytes name, read the standard way (leading blanks, a
// sign, digits up to the first other character); 0 or less means no memo.  Values
// beyond 32 bits are kept as they are, so that the callers can refuse them.
int64_t BlockOfField(const uint8_t* bytes, size_t width);
// Writes `block` right-aligned in 10 characters (blanks for 0) followed by blanks to
// the field's width; fails when the number does not fit a narrower field.
Status EncodeBlockField(uint32_t block, uint8_t* bytes, size_t width);

// ---- reading -----------------------------------------------------------------------

// Statuses of the readers: -3 the block lies beyond the file, -4 a read failed, -5 the
// block holds no sound memo of the kind (a dBASE IV header other than {0xFFFF, 8, at
// least 8}, or a text reaching beyond the end of the file).

// Reads at most `limit` bytes of the text of the memo at `block` into `into` and gives
// their number.  dBASE III stops at the first 0x1A, FoxPro cuts a longer text, dBASE IV
// refuses a text longer than `limit` with -6 and writes nothing.
Status ReadText(DbfTable* table, MemoKind kind, uint32_t block, uint8_t* into, uint32_t limit,
                uint32_t* got);
// Reads the memo that a field's stored bytes name into `buffer` of `size` bytes (at
// least 1): at most size - 1 text bytes, then zeros to the end, so that the text is
// always terminated.  A field that names no memo gives an empty text.
Status ReadIntoBuffer(DbfTable* table, MemoKind kind, const uint8_t* fieldBytes, size_t width,
                      char* buffer, uint32_t size, uint32_t* got);
// The whole text of the memo at `block`.
Status ReadWholeMemo(DbfTable* table, MemoKind kind, uint32_t block, std::string* text);
// The length of the text of the memo at `block`.
Status TextLength(DbfTable* table, MemoKind kind, uint32_t block, uint64_t* length);

// ---- writing (under MemoLock) ------------------------------------------------------

// The memo allocation lock: the 4 bytes at offset 4 of the memo file, exclusive.  A
// refusal after the whole wait gives -51 (on Linux a refused lock means a live holder).
class MemoLock {
public:
    explicit MemoLock(DbfTable* table) : table_(table) {}
    ~MemoLock();
    MemoLock(const MemoLock&) = delete;
    MemoLock& operator=(const MemoLock&) = delete;
    Status Acquire();

private:
    DbfTable* table_;
    bool held_ = false;
};
// The whole wait for the memo lock (11 tries of 1000 ms unless a test lowers it);
// returns the previous value.
int SetMemoLockWaitMs(int ms);

// The code a write failure of the memo file gives for the kind: -7 for dBASE III and
// FoxPro, -1 for dBASE IV.
int16_t WriteFailureCode(MemoKind kind);

// Stores `text` for a field that names the memo at `old` (0: none): in place when the
// kind's rule lets the old blocks take it, else in new blocks (the old ones stay as they
// are).  Gives the block the field must name afterwards.  Never touches the table.
Status PlaceText(DbfTable* table, MemoKind kind, uint32_t old, std::span<const uint8_t> text,
                 uint32_t* block);
// Stores `text` in new blocks, never over an existing memo.
Status AppendText(DbfTable* table, MemoKind kind, std::span<const uint8_t> text, uint32_t* block);
// Gives the blocks of the memo at `block` back: dBASE IV inserts them into its free
// list (only when the block holds a used memo; -5 when it does not, or when the list is
// unsound); the other kinds abandon them.
Status ReleaseBlocks(DbfTable* table, MemoKind kind, uint32_t block);

// ---- the free list -------------------------------------------------------------------

// Walks the dBASE IV free list from its head and checks it: ascending links inside the
// file, runs that overlap neither the next run nor each other.  Gives the number of
// runs; -5 for an unsound list.
Status CheckFreeList(DbfTable* table, uint32_t* runs);

}  // namespace tk::memo
