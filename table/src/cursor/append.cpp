// Appending blank records.  Appends of all processes serialise on the header lock:
// the count is read from the file under the lock, so no two appends take the same
// record number.
#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "index/index_hooks.h"
#include "cursor/record_keys.h"
#include "dbf/table.h"
#include "dbf/header.h"

namespace tk {
namespace {

constexpr int kAppendLockTries = 10;
constexpr size_t kWriteChunk = 64 * 1024;

// Writes k blank records from `offset` on, the last followed by the end mark.
bool WriteBlankRecords(DbfTable* table, uint64_t offset, int32_t k)
{
    const size_t length = size_t(uint16_t(table->recordLength));
    const size_t perChunk = std::max<size_t>(1, kWriteChunk / length);
    std::vector<uint8_t> chunk(perChunk * length + 1, ' ');
    for (int64_t left = k; left > 0;) {
        const size_t n = size_t(std::min<int64_t>(left, int64_t(perChunk)));
        size_t bytes = n * length;
        if (left == int64_t(n)) chunk[bytes++] = dbf::kFileEnd;
        if (os::WriteAt(table->tableFile.get(), chunk.data(), bytes, offset) != int64_t(bytes)) return false;
        offset += n * length;
        left -= int64_t(n);
    }
    return true;
}

// One key per slot from the blank record, inserted for every new record in turn.
void InsertBlankKeys(DbfTable* table, int32_t first, int32_t k)
{
    std::memset(table->record.data(), ' ', size_t(uint16_t(table->recordLength)));
    const int16_t remembered = table->currentSlot;
    for (int16_t s = 0; s < table->slotCount; ++s) {
        const int16_t length = index_hooks::KeyLength(table, s);
        if (length <= 0) continue;
        std::vector<uint8_t> key(record_keys::BufferSize(length), 0);
        if (index_hooks::EvaluateKey(table, s, key.data(), int16_t(length + 1)) != 0) continue;
        if (index_hooks::Select(table, s) != 0) continue;
        for (int64_t r = first; r < int64_t(first) + k; ++r) {
            record_keys::PutRecno(key.data(), length, int32_t(r));
            index_hooks::InsertKey(table, key.data(), int32_t(r));
        }
    }
    index_hooks::Select(table, remembered);
}

int32_t AllocRecords(DbfTable* table, int16_t insertKeys, int32_t k)
{
    if (k < 1) return -1;
    HeaderLock lock(table);
    if (lock.Acquire(kAppendLockTries) != 0) return -1;
    std::array<uint8_t, dbf::kHeaderSize> bytes{};
    if (os::ReadAt(table->tableFile.get(), bytes.data(), bytes.size(), 0) != int64_t(bytes.size())) return -1;
    const dbf::Header h = dbf::Header::Decode(bytes);
    if (h.headerLength != uint16_t(table->headerLength) ||
        h.recordLength != uint16_t(table->recordLength) || int64_t(h.recordCount) + k > INT32_MAX)
        return -1;
    const int32_t count = int32_t(h.recordCount);
    if (!WriteBlankRecords(table, dbf::RecordOffset(h.headerLength, h.recordLength, count + 1), k))
        return -1;
    table->dirty = 1;
    table->recordCount = count + k;
    if (HeaderWrite(table, 0) != 0) return -1;
    if (insertKeys && table->slotCount > 0) InsertBlankKeys(table, count + 1, k);
    return count + 1;
}

}  // namespace
}  // namespace tk

extern "C" {

TABKIT_API int32_t DbfAllocRec(DbfTable* table, int16_t insertKeys, int32_t count)
{
    try {
        return tk::AllocRecords(table, insertKeys, count);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

TABKIT_API int32_t DbfAppend(DbfTable* table)
{
    const int32_t n = DbfAllocRec(table, 1, 1);
    return n > 0 ? tk::RecordGo(table, n) : -1;
}

TABKIT_API int32_t DbfAppendMultiple(DbfTable* table, int32_t count)
{
    const int32_t remembered = table->recno;
    const int32_t first = DbfAllocRec(table, 1, count);
    if (first > 0) tk::RecordGo(table, remembered);
    return first;
}

}  // extern "C"
