#include "index/index_rebuild.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "base/coding.h"
#include "expr/expr.h"
#include "expr/key_slices.h"
#include "sort/entry_sort.h"
#include "sort/scratch_file.h"
#include "tabkit.h"

namespace tk::index {

namespace {

// The memory of the sort: entries and their sort pairs up to this many bytes (enough
// for the short keys of a million records); beyond it the sort runs through work
// files with the same budget.  Sizes are 64-bit, so no table size can wrap them.
std::atomic<size_t> sortBudget{size_t(48) << 20};
constexpr size_t kReadChunk = size_t(256) << 10;  // bytes of records read at once

// The key of a record whose key cannot be evaluated: what a blank record gives.
void BlankKey(const KeyForm& form, uint8_t* out)
{
    static const uint8_t blankDate[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    const double zero = 0.0;
    Status st;
    if (form.keyType == 'D')
        st = StoredKeyFromValue(form, 'D', blankDate, 8, out);
    else if (form.keyType == 'N')
        st = StoredKeyFromValue(form, 'N', reinterpret_cast<const uint8_t*>(&zero), 8, out);
    if (form.keyType == 'C' || !st.ok()) std::memset(out, ' ', form.keyLength);
}

// A sort entry is the key in stored form, then the record number.  Records are read
// in order and the sort keeps the order of equal keys, so equal keys stay in
// record-number order.  RECNO() in the key gives each record's own number.
int16_t CollectKeys(DbfTable* table, const KeyForm& form, const CompiledExpr* key,
                    sort::EntrySorter& sorter, uint64_t* collected)
{
    std::vector<expr::KeyPiece> pieces;
    if (form.keyType == 'C') pieces = expr::KeyPieces(key);
    size_t sliced = 0;
    for (const expr::KeyPiece& p : pieces) sliced += p.width;
    if (sliced != form.keyLength) pieces.clear();

    const size_t recordLength = size_t(uint16_t(table->recordLength));
    const size_t perChunk = std::max<size_t>(1, kReadChunk / recordLength);
    std::vector<uint8_t> chunk(perChunk * recordLength);
    std::vector<uint8_t> entry(form.keyLength + 4);
    const int32_t count = table->recordCount;
    for (int32_t first = 1; first <= count;) {
        const size_t n = std::min<size_t>(perChunk, size_t(count - first + 1));
        const uint64_t offset =
            uint64_t(uint16_t(table->headerLength)) + uint64_t(first - 1) * recordLength;
        const int64_t got =
            os::ReadAt(table->tableFile.get(), chunk.data(), n * recordLength, offset);
        if (got < 0) return TK_ERR_INDEX_WRITE;
        const size_t whole = size_t(got) / recordLength;  // a short file ends the pass
        for (size_t i = 0; i < whole; ++i) {
            const uint8_t* record = chunk.data() + i * recordLength;
            const int32_t recno = first + int32_t(i);
            if (pieces.empty() || !expr::TakeKey(pieces, record, entry.data())) {
                std::memcpy(table->record.data(), record, recordLength);
                table->recno = recno;
                if (!StoredKey(key, form, entry.data()).ok()) BlankKey(form, entry.data());
            }
            coding::PutLe32(entry.data() + form.keyLength, uint32_t(recno));
            if (!sorter.Add(entry.data()).ok()) return TK_ERR_INDEX_WRITE;
            ++*collected;
        }
        if (whole < n) break;
        first += int32_t(n);
    }
    return 0;
}

}  // namespace

Status BuildFromRecords(DbfTable* table, const KeyForm& form, const CompiledExpr* key,
                        const std::string& indexPath, BulkTarget& target)
{
    const int32_t savedRecno = table->recno;
    const size_t recordLength = size_t(uint16_t(table->recordLength));
    std::vector<uint8_t> savedRecord(table->record.data(), table->record.data() + recordLength);
    auto restore = [&](int16_t status) {
        std::memcpy(table->record.data(), savedRecord.data(), recordLength);
        table->recno = savedRecno;
        if (status == TK_ERR_NO_MEMORY) return Status::NoMemory();
        return status == 0 ? Status::Ok() : Status::Io(status);
    };
    try {
        // .NDX numbers and dates sort as doubles in the index order of numbers; every
        // other stored key as plain bytes.
        const sort::KeyOrder order = (form.kind == TK_INDEX_NDX && form.keyType != 'C')
                                         ? sort::KeyOrder::Number
                                         : sort::KeyOrder::Bytes;
        const uint16_t keyLength = form.keyLength;
        // Work files go beside the index being built, where the caller can write.
        sort::EntrySorter sorter(size_t(keyLength) + 4, keyLength, order, sortBudget.load(),
                                 size_t(std::max(table->recordCount, 0)),
                                 sort::DirectoryOf(indexPath));
        uint64_t collected = 0;
        const int16_t status = CollectKeys(table, form, key, sorter, &collected);
        if (status != 0) return restore(status);
        if (!target.Begin(collected).ok()) return restore(TK_ERR_INDEX_WRITE);
        if (!sorter
                 .Drain([&](const uint8_t* e) {
                     return target.Add(coding::GetLe32(e + keyLength), e);
                 })
                 .ok() ||
            !target.Finish().ok())
            return restore(TK_ERR_INDEX_WRITE);
        return restore(0);
    } catch (const std::bad_alloc&) {
        return restore(TK_ERR_NO_MEMORY);
    }
}

size_t SetRebuildSortBudget(size_t bytes)
{
    return sortBudget.exchange(bytes);
}

}  // namespace tk::index
