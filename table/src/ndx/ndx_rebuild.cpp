// Filling an .NDX index from every record of its table: the keys are evaluated in
// record order, sorted (in memory when they fit, else through work files beside the
// index), and laid out as a balanced tree of full pages.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "expr/expr.h"
#include "expr/key_slices.h"
#include "index/key_form.h"
#include "ndx/ndx_bulk_load.h"
#include "ndx/ndx_engine.h"
#include "ndx/ndx_key.h"
#include "sort/entry_sort.h"
#include "sort/scratch_file.h"
#include "tabkit.h"

namespace tk::ndx {

namespace {

// The memory of the sort: entries and their sort pairs up to this many bytes (enough
// for the short keys of a million records); beyond it the sort runs through work
// files with the same budget.  Sizes are 64-bit, so no table size can wrap them.
std::atomic<size_t> sortBudget{size_t(48) << 20};
constexpr size_t kReadChunk = size_t(256) << 10;  // bytes of records read at once

// A sort entry is the key in stored form, then the record number.  Records are read
// in order and ties keep that order, so equal keys stay in record-number order.

// The key being built: its compiled expression, type and stored length.
struct BuildKey {
    const CompiledExpr* expr;
    char type;
    uint16_t length;
};

// The key of a record whose key cannot be evaluated: what a blank record gives.
void BlankKey(const BuildKey& key, uint8_t* out)
{
    static const uint8_t blankDate[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    const double zero = 0.0;
    if (key.type == 'C')
        std::memset(out, ' ', key.length);
    else if (key.type == 'D')
        (void)index::StoredKeyFromValue('D', 8, 'D', blankDate, 8, out);
    else
        std::memcpy(out, &zero, sizeof zero);
}

// The key of every record, with RECNO() giving each record's own number.  A key
// made of the record's own bytes is taken from them; the expression runs for the
// others (and for the records whose bytes are not the key's text).
int16_t CollectKeys(DbfTable* table, const BuildKey& key, sort::EntrySorter& sorter)
{
    std::vector<expr::KeyPiece> pieces;
    if (key.type == 'C') pieces = expr::KeyPieces(key.expr);
    size_t sliced = 0;
    for (const expr::KeyPiece& p : pieces) sliced += p.width;
    if (sliced != key.length) pieces.clear();

    const size_t recordLength = size_t(uint16_t(table->recordLength));
    const size_t perChunk = std::max<size_t>(1, kReadChunk / recordLength);
    std::vector<uint8_t> chunk(perChunk * recordLength);
    std::vector<uint8_t> entry(key.length + 4);
    const int32_t count = table->recordCount;
    for (int32_t first = 1; first <= count;) {
        const size_t n = std::min<size_t>(perChunk, size_t(count - first + 1));
        const uint64_t offset =
            uint64_t(uint16_t(table->headerLength)) + uint64_t(first - 1) * recordLength;
        int64_t got = os::ReadAt(table->tableFile.get(), chunk.data(), n * recordLength, offset);
        if (got < 0) return TK_ERR_INDEX_WRITE;
        const size_t whole = size_t(got) / recordLength;  // a short file ends the pass
        for (size_t i = 0; i < whole; ++i) {
            const uint8_t* record = chunk.data() + i * recordLength;
            const int32_t recno = first + int32_t(i);
            if (pieces.empty() || !expr::TakeKey(pieces, record, entry.data())) {
                std::memcpy(table->record.data(), record, recordLength);
                table->recno = recno;
                if (!index::StoredKey(key.expr, key.type, key.length, entry.data()).ok())
                    BlankKey(key, entry.data());
            }
            coding::PutLe32(entry.data() + key.length, uint32_t(recno));
            if (!sorter.Add(entry.data()).ok()) return TK_ERR_INDEX_WRITE;
        }
        if (whole < n) break;
        first += int32_t(n);
    }
    return 0;
}

}  // namespace

Status Build(DbfTable* table, os::FileHandle file, const std::string& indexPath, char keyType,
             uint16_t keyLength, const std::string& expression, const CompiledExpr* key)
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
        const BuildKey buildKey{key, keyType, keyLength};
        // Character keys sort as plain bytes; doubles in the engine's order of numbers.
        const sort::KeyOrder order =
            keyType == 'C' ? sort::KeyOrder::Bytes : sort::KeyOrder::Number;
        // Work files go beside the index being built, where the caller can write.
        sort::EntrySorter sorter(size_t(keyLength) + 4, keyLength, order, sortBudget.load(),
                                 size_t(std::max(table->recordCount, 0)),
                                 sort::DirectoryOf(indexPath));
        int16_t status = CollectKeys(table, buildKey, sorter);
        if (status != 0) return restore(status);

        if (!os::SetFileSize(file, 0).ok()) return restore(TK_ERR_INDEX_WRITE);
        BulkLoader loader(file, Header::ForNew(keyType, keyLength, expression));
        if (!sorter
                 .Drain([&](const uint8_t* e) {
                     return loader.Add(coding::GetLe32(e + keyLength), e);
                 })
                 .ok())
            status = TK_ERR_INDEX_WRITE;
        if (status == 0 && loader.Finish() != Status::Ok()) status = TK_ERR_INDEX_WRITE;
        return restore(status);
    } catch (const std::bad_alloc&) {
        return restore(TK_ERR_NO_MEMORY);
    }
}

size_t SetRebuildSortBudget(size_t bytes)
{
    return sortBudget.exchange(bytes);
}

}  // namespace tk::ndx
