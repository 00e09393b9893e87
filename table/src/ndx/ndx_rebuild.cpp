// Filling an .NDX index from every record of its table: the keys are evaluated in
// record order, sorted (in memory when they fit, else through work files beside the
// index), and laid out as a balanced tree of full pages.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "expr/expr.h"
#include "index/key_form.h"
#include "ndx/ndx_bulk_load.h"
#include "ndx/ndx_engine.h"
#include "ndx/ndx_key.h"
#include "sort/memory_sort.h"
#include "sort/record_file_sort.h"
#include "sort/scratch_file.h"
#include "tabkit.h"

namespace tk::ndx {

namespace {

// Keys sorted in memory up to this many bytes; beyond it the sort runs through work
// files with the same budget.  Sizes are 64-bit, so no table size can wrap them.
std::atomic<size_t> sortBudget{size_t(16) << 20};
constexpr size_t kReadChunk = size_t(256) << 10;  // bytes of records read at once

// A sort entry is the key in stored form, then the record number.  Records are read
// in order and the sort is stable, so equal keys stay in record-number order.

// Collects the entries, keeping at most the sort budget in memory and the rest in a
// work file.
class EntrySink {
public:
    EntrySink(size_t entrySize, const std::string& workDir) : size_(entrySize), dir_(workDir) {}

    int Add(const uint8_t* entry)
    {
        if (buffer_.size() + size_ > sortBudget.load() && Spill() != 0) return -1;
        buffer_.insert(buffer_.end(), entry, entry + size_);
        return 0;
    }
    bool spilled() const { return spilled_; }
    std::vector<uint8_t>& buffer() { return buffer_; }
    sort::ScratchFile& file() { return file_; }
    int Spill()
    {
        if (!spilled_ && !file_.Create(dir_, "_ndx").ok()) return -1;
        spilled_ = true;
        if (!buffer_.empty() && os::WriteAt(file_.handle(), buffer_.data(), buffer_.size(),
                                            written_) != int64_t(buffer_.size()))
            return -1;
        written_ += buffer_.size();
        buffer_.clear();
        return 0;
    }

private:
    size_t size_;
    std::string dir_;
    std::vector<uint8_t> buffer_;
    sort::ScratchFile file_;
    bool spilled_ = false;
    uint64_t written_ = 0;
};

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

int16_t FeedLoader(BulkLoader& loader, const uint8_t* entries, size_t count, size_t keyLength)
{
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = entries + i * (keyLength + 4);
        if (loader.Add(coding::GetLe32(e + keyLength), e) != Status::Ok())
            return TK_ERR_INDEX_WRITE;
    }
    return 0;
}

// Evaluates the key of every record, with RECNO() giving each record's own number.
int16_t CollectKeys(DbfTable* table, const BuildKey& key, EntrySink& sink)
{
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
            std::memcpy(table->record.data(), chunk.data() + i * recordLength, recordLength);
            table->recno = first + int32_t(i);
            if (!index::StoredKey(key.expr, key.type, key.length, entry.data()).ok())
                BlankKey(key, entry.data());
            coding::PutLe32(entry.data() + key.length, uint32_t(table->recno));
            if (sink.Add(entry.data()) != 0) return TK_ERR_INDEX_WRITE;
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
        const KeyKind kind = keyType == 'C' ? KeyKind::Character : KeyKind::Numeric;
        sort::RecordLayout layout;
        layout.recordSize = size_t(keyLength) + 4;
        layout.keyOffset = 0;
        layout.keyLength = keyLength;
        // Character keys sort as plain bytes; doubles need the engine's total order.
        if (kind == KeyKind::Numeric)
            layout.compare = [](const uint8_t* a, const uint8_t* b, size_t n) {
                return CompareKeys(KeyKind::Numeric, a, b, n);
            };
        // Work files go beside the index being built, where the caller can write.
        const std::string workDir = sort::DirectoryOf(indexPath);

        EntrySink sink(layout.recordSize, workDir);
        int16_t status = CollectKeys(table, buildKey, sink);
        if (status != 0) return restore(status);

        if (!os::SetFileSize(file, 0).ok()) return restore(TK_ERR_INDEX_WRITE);
        BulkLoader loader(file, Header::ForNew(keyType, keyLength, expression));
        if (!sink.spilled()) {
            std::vector<uint8_t>& entries = sink.buffer();
            const size_t count = entries.size() / layout.recordSize;
            if (!sort::SortRecordsInMemory(entries.data(), count, layout).ok())
                return restore(TK_ERR_NO_MEMORY);
            status = FeedLoader(loader, entries.data(), count, keyLength);
        } else {
            if (sink.Spill() != 0) return restore(TK_ERR_INDEX_WRITE);
            sort::ScratchFile sorted;
            const size_t bufferBytes =
                std::max(sortBudget.load(), layout.recordSize * sort::kMinBufferRecords);
            if (!sorted.Create(workDir, "_ndx").ok() ||
                !sort::SortFile(sink.file().handle(), sorted.handle(), bufferBytes, layout, workDir)
                     .ok())
                return restore(TK_ERR_INDEX_WRITE);
            sink.file().Remove();
            const int64_t total = os::FileSize(sorted.handle());
            if (total < 0) return restore(TK_ERR_INDEX_WRITE);
            std::vector<uint8_t> chunk((kReadChunk / layout.recordSize + 1) * layout.recordSize);
            for (uint64_t at = 0; status == 0 && at < uint64_t(total);) {
                size_t want = size_t(std::min<uint64_t>(chunk.size(), uint64_t(total) - at));
                if (os::ReadAt(sorted.handle(), chunk.data(), want, at) != int64_t(want))
                    return restore(TK_ERR_INDEX_WRITE);
                status = FeedLoader(loader, chunk.data(), want / layout.recordSize, keyLength);
                at += want;
            }
        }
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
