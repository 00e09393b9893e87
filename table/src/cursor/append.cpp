// Appending records (see append.h), and the blank appends of the interface.
#include "cursor/append.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "base/c_guard.h"
#include "cursor/key_changes.h"
#include "cursor/record_keys.h"
#include "dbf/header.h"

namespace tk {
namespace {

constexpr int kAppendLockTries = 10;
constexpr size_t kWriteChunk = 64 * 1024;
constexpr size_t kStackRecord = 4096;  // records shorter than this are appended from the stack

// Cuts the file back to its first `end` bytes, the end of the counted records, and
// puts the end mark after them (truncating first frees room on a full disk).
void CutBack(DbfTable* table, uint64_t end)
{
    const uint8_t mark = dbf::kFileEnd;
    (void)os::SetFileSize(table->tableFile.get(), end);
    os::WriteAt(table->tableFile.get(), &mark, 1, end);
}

// DbfAllocRec: k blank records; with `insertKeys` their keys go into every open index
// while the header lock is held.  The first new record number, or a failure status.
int32_t AllocRecords(DbfTable* table, int16_t insertKeys, int32_t k)
{
    const bool keyed = insertKeys != 0 && table->slotCount > 0;
    // The keys of blank records are evaluated from a blank buffer.
    if (keyed) std::memset(table->record.data(), ' ', size_t(uint16_t(table->recordLength)));
    int32_t first = -1;
    const Status appended = AppendWithKeys(table, nullptr, k, keyed, &first);
    return appended.ok() ? first : record_keys::WriteResult(appended);
}

int32_t AppendBlank(DbfTable* table)
{
    const int32_t n = AllocRecords(table, 1, 1);
    return n > 0 ? RecordGo(table, n) : n;
}

int32_t AppendBlanks(DbfTable* table, int32_t k)
{
    const int32_t remembered = table->recno;
    const int32_t first = AllocRecords(table, 1, k);
    if (first > 0) RecordGo(table, remembered);
    return first;
}

}  // namespace

Status NewRecordsLock::Acquire(int32_t first, int32_t last)
{
    // A file lock of this handle covers the new records already; a lock taken inside
    // it would, when released, cut a hole into it.
    if (held_ || table_->heldLock == 0) return Status::Ok();
    const lock::SchemeRanges a = lock::RangesFor(table_, table_->heldLockType, first);
    const lock::SchemeRanges b = lock::RangesFor(table_, table_->heldLockType, last);
    const uint64_t begin = std::min(a.own.offset, b.own.offset);
    const uint64_t end = std::max(a.own.offset + a.own.length, b.own.offset + b.own.length);
    const lock::SchemeRanges ranges{{begin, end - begin}, a.probe};
    TK_TRY(lock::Acquire(table_, ranges));
    range_ = ranges.own;
    held_ = true;
    return Status::Ok();
}

void NewRecordsLock::Release()
{
    if (!held_) return;
    (void)lock::Release(table_, range_);
    held_ = false;
}

// Writes the records from `offset` on, the last followed by the end mark.
Status Append::WriteRecords(uint64_t offset, const uint8_t* content, int32_t k)
{
    const size_t length = size_t(uint16_t(table_->recordLength));
    if (content != nullptr && k == 1 && length < kStackRecord) {  // the usual append
        uint8_t bytes[kStackRecord + 1];
        std::memcpy(bytes, content, length);
        bytes[length] = dbf::kFileEnd;
        return os::WriteAt(table_->tableFile.get(), bytes, length + 1, offset) ==
                       int64_t(length + 1)
                   ? Status::Ok()
                   : Status::Io();
    }
    const size_t perChunk = std::clamp<size_t>(kWriteChunk / length, 1, size_t(k));
    std::vector<uint8_t> chunk(perChunk * length + 1, ' ');
    for (int64_t left = k; left > 0;) {
        const size_t n = size_t(std::min<int64_t>(left, int64_t(perChunk)));
        size_t bytes = n * length;
        if (content)
            std::memcpy(chunk.data(), content + (int64_t(k) - left) * int64_t(length), bytes);
        if (left == int64_t(n)) chunk[bytes++] = dbf::kFileEnd;
        if (os::WriteAt(table_->tableFile.get(), chunk.data(), bytes, offset) != int64_t(bytes))
            return Status::Io();
        offset += n * length;
        left -= int64_t(n);
    }
    return Status::Ok();
}

Status Append::Publish(const uint8_t* content, int32_t k, bool lockRecords,
                       index::IndexWriteLocks* indexLocks)
{
    if (k < 1) return Status::Invalid();
    ReadAheadDrop(table_);
    TK_TRY(header_.Acquire(kAppendLockTries));
    std::array<uint8_t, dbf::kHeaderSize> bytes{};
    TK_TRY(HeaderFetch(table_, bytes.data()));
    const dbf::Header h = dbf::Header::Decode(bytes);
    if (h.headerLength != uint16_t(table_->headerLength) ||
        h.recordLength != uint16_t(table_->recordLength) || int64_t(h.recordCount) + k > INT32_MAX)
        return Status::Corrupt();
    const int32_t count = int32_t(h.recordCount);
    if (lockRecords) TK_TRY(records_.Acquire(count + 1, count + k));
    // After every table lock, as the rebuilds take the file lock first.
    if (indexLocks) TK_TRY(indexLocks->Acquire());
    const uint64_t end = dbf::RecordOffset(h.headerLength, h.recordLength, count + 1);
    before_ = bytes;
    end_ = end;
    dirty_ = table_->dirty;
    Status written = WriteRecords(end, content, k);
    if (written.ok()) {
        table_->dirty = 1;
        table_->recordCount = count + k;
        // The header just read under the lock is still the file's: no second read.
        if (!HeaderPut(table_, bytes.data()).ok()) written = Status::Io();
    }
    if (!written.ok()) {
        table_->recordCount = count;
        CutBack(table_, end);
        return written;
    }
    first_ = count + 1;
    return Status::Ok();
}

Status Append::Withdraw()
{
    if (first_ < 1) return Status::Ok();
    ReadAheadDrop(table_);
    // The count first, so that no reader reaches the records once they are cut away.
    table_->headerCopied = false;
    const bool restored = os::WriteAt(table_->tableFile.get(), before_.data(), before_.size(), 0) ==
                          int64_t(before_.size());
    if (!restored) return Status::Io();
    std::memcpy(table_->headerCopy, before_.data(), before_.size());
    table_->headerCopied = true;
    table_->recordCount = first_ - 1;
    table_->dirty = dirty_;
    CutBack(table_, end_);
    first_ = -1;
    return Status::Ok();
}

Status AppendWithKeys(DbfTable* table, const uint8_t* content, int32_t k, bool insertKeys,
                      int32_t* first)
{
    const bool keyed = insertKeys && table->slotCount > 0;
    Append append(table);
    index::IndexWriteLocks indexLocks(table);  // released before the header lock
    TK_TRY(append.Publish(content, k, keyed, keyed ? &indexLocks : nullptr));
    if (keyed) {
        record_keys::KeyChanges changes(table);
        const Status keys = record_keys::ChangeKeys(table, append.first(), k, nullptr, changes);
        if (!keys.ok()) {
            const bool undone = changes.Undo().ok();
            const bool withdrawn = append.Withdraw().ok();
            return undone && withdrawn ? keys : record_keys::OutOfStep();
        }
    }
    *first = append.first();
    return Status::Ok();
}

}  // namespace tk

extern "C" {

TABKIT_API int32_t DbfAllocRec(DbfTable* table, int16_t insertKeys, int32_t count)
{
    return tk::Guard<int32_t>(-1, [&] { return tk::AllocRecords(table, insertKeys, count); });
}

TABKIT_API int32_t DbfAppend(DbfTable* table)
{
    return tk::Guard<int32_t>(-1, [&] { return tk::AppendBlank(table); });
}

TABKIT_API int32_t DbfAppendMultiple(DbfTable* table, int32_t count)
{
    return tk::Guard<int32_t>(-1, [&] { return tk::AppendBlanks(table, count); });
}

}  // extern "C"
