// Filling an .NTX index from every record of its table: the items are made in record
// order, sorted by key (in memory when they fit the budget, else through work files
// beside the index), and written bottom-up as a balanced tree: every leaf at one
// depth, pages full but for the last two of each level, which share their items so
// that neither holds fewer than half of max.  Pages are written in the order a walk
// finishes them, front to back, the root last.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/coding.h"
#include "convert/ordered_number.h"
#include "ntx/ntx_engine.h"
#include "sort/memory_sort.h"
#include "sort/record_file_sort.h"
#include "sort/scratch_file.h"
#include "tabkit.h"

namespace tk::ntx {

namespace {

std::atomic<size_t> sortBudget{size_t(16) << 20};
constexpr size_t kReadChunk = size_t(256) << 10;  // bytes read or written at once

// The key of a record whose key cannot be evaluated: what a blank record gives.
void BlankKey(const index::KeyForm& form, uint8_t* out)
{
    if (form.keyType == 'N') {
        const std::string zero = NumericKeyText(0.0, form.keyLength, form.decimals);
        std::memcpy(out, zero.data(), form.keyLength);
    } else {
        std::memset(out, ' ', form.keyLength);
    }
}

// The items in key order, from memory or from the sorted work file.
class ItemSource {
public:
    ItemSource(const std::vector<uint8_t>& memory, os::FileHandle file, uint64_t fileBytes,
               size_t itemSize)
        : memory_(memory), file_(file), fileBytes_(fileBytes), size_(itemSize)
    {
    }
    // The next item, or nullptr at the end or when a read failed (failed()).
    const uint8_t* Next()
    {
        if (file_ == os::kNoFile) {
            if (at_ + size_ > memory_.size()) return nullptr;
            const uint8_t* item = memory_.data() + at_;
            at_ += size_;
            return item;
        }
        if (chunkAt_ + size_ > chunk_.size()) {
            if (at_ >= fileBytes_) return nullptr;
            const size_t want =
                size_t(std::min<uint64_t>(kReadChunk / size_ * size_, fileBytes_ - at_));
            chunk_.resize(want);
            if (os::ReadAt(file_, chunk_.data(), want, at_) != int64_t(want)) {
                failed_ = true;
                return nullptr;
            }
            at_ += want;
            chunkAt_ = 0;
        }
        const uint8_t* item = chunk_.data() + chunkAt_;
        chunkAt_ += size_;
        return item;
    }
    bool failed() const { return failed_; }

private:
    const std::vector<uint8_t>& memory_;
    os::FileHandle file_;
    uint64_t fileBytes_;
    size_t size_;
    uint64_t at_ = 0;
    std::vector<uint8_t> chunk_;
    size_t chunkAt_ = 0;
    bool failed_ = false;
};

// Writes the tree of `count` sorted items.  Each level's page sizes follow from the
// count: a level of I items in P pages passes P - 1 of them up as separators.
class TreeWriter {
public:
    TreeWriter(os::FileHandle file, const Header& header, ItemSource& source)
        : file_(file), header_(header), source_(source)
    {
    }

    Status Write(uint64_t count, uint32_t* root)
    {
        const uint64_t max = header_.max;
        for (uint64_t items = count;;) {
            const uint64_t pages = items == 0 ? 1 : (items + 1 + max) / (max + 1);
            levels_.push_back({items - (pages - 1), pages, 0});
            if (pages == 1) break;
            items = pages - 1;
        }
        pages_.resize(levels_.size());
        return Emit(levels_.size() - 1, root);
    }
    uint32_t written() const { return next_ / kPageSize; }

private:
    struct Level {
        uint64_t items;  // the items its pages hold together
        uint64_t pages;
        uint64_t done;  // pages written so far
    };

    // The number of items of the next page of a level: max, but the last two pages
    // share what is left so that both hold at least half of max.
    uint16_t NextSize(Level& l) const
    {
        const uint64_t max = header_.max;
        const uint64_t index = l.done++;
        if (l.pages == 1) return uint16_t(l.items);
        const uint64_t lastTwo = l.items - (l.pages - 2) * max;
        if (index + 2 < l.pages) return uint16_t(max);
        const uint64_t half = max / 2;
        const uint64_t second = lastTwo - max >= half ? max : (lastTwo + 1) / 2;
        return uint16_t(index + 2 == l.pages ? second : lastTwo - second);
    }

    Status Emit(size_t level, uint32_t* offset)
    {
        const uint16_t size = NextSize(levels_[level]);
        std::vector<uint32_t> children(size + 1u, 0);
        std::vector<uint8_t> items(size_t(size) * header_.itemSize);
        for (uint16_t i = 0; i <= size; ++i) {
            if (level > 0) TK_TRY(Emit(level - 1, &children[i]));
            if (i == size) break;
            const uint8_t* item = source_.Next();
            if (item == nullptr) return Status::Io(TK_ERR_INDEX_WRITE);
            std::memcpy(items.data() + size_t(i) * header_.itemSize, item, header_.itemSize);
        }
        Page& page = pages_[level];
        page.InitSlots(header_);
        for (uint16_t i = 0; i < size; ++i) {
            uint8_t* area = page.bytes + page.Slot(i);
            std::memcpy(area, items.data() + size_t(i) * header_.itemSize, header_.itemSize);
            coding::PutLe32(area + kItemChild, children[i]);
        }
        page.SetCount(size);
        page.SetRightMost(children[size]);
        if (next_ + kPageSize > uint64_t(UINT32_MAX)) return Status::Io(TK_ERR_INDEX_WRITE);
        page.offset = uint32_t(next_);
        if (os::WriteAt(file_, page.bytes, kPageSize, next_) != int64_t(kPageSize))
            return Status::Io(TK_ERR_INDEX_WRITE);
        *offset = page.offset;
        next_ += kPageSize;
        return Status::Ok();
    }

    os::FileHandle file_;
    const Header& header_;
    ItemSource& source_;
    std::vector<Level> levels_;  // leaves first
    std::vector<Page> pages_;
    uint64_t next_ = kPageSize;
};

// Collects the items of every record, with RECNO() giving each record's own number:
// in `memory` up to the sort budget, beyond it in `spill`.
Status CollectItems(DbfTable* table, const index::KeyForm& form, const CompiledExpr* key,
                    size_t itemSize, const std::string& workDir, std::vector<uint8_t>& memory,
                    sort::ScratchFile& spill, uint64_t* spilled, uint64_t* count)
{
    const size_t recordLength = size_t(uint16_t(table->recordLength));
    const size_t perChunk = std::max<size_t>(1, kReadChunk / recordLength);
    std::vector<uint8_t> chunk(perChunk * recordLength);
    std::vector<uint8_t> item(itemSize, 0);
    const int32_t records = table->recordCount;
    for (int32_t first = 1; first <= records;) {
        const size_t n = std::min<size_t>(perChunk, size_t(records - first + 1));
        const int64_t got = os::ReadAt(
            table->tableFile.get(), chunk.data(), n * recordLength,
            uint64_t(uint16_t(table->headerLength)) + uint64_t(first - 1) * recordLength);
        if (got < 0) return Status::Io(TK_ERR_INDEX_WRITE);
        const size_t whole = size_t(got) / recordLength;  // a short file ends the pass
        for (size_t i = 0; i < whole; ++i) {
            std::memcpy(table->record.data(), chunk.data() + i * recordLength, recordLength);
            table->recno = first + int32_t(i);
            if (!index::StoredKey(key, form, item.data() + kItemKey).ok())
                BlankKey(form, item.data() + kItemKey);
            coding::PutLe32(item.data() + kItemRecno, uint32_t(table->recno));
            if (memory.size() + itemSize > sortBudget.load()) {
                if (*spilled == 0 && !spill.Create(workDir, "_ntx").ok())
                    return Status::Io(TK_ERR_INDEX_WRITE);
                if (os::WriteAt(spill.handle(), memory.data(), memory.size(), *spilled) !=
                    int64_t(memory.size()))
                    return Status::Io(TK_ERR_INDEX_WRITE);
                *spilled += memory.size();
                memory.clear();
            }
            memory.insert(memory.end(), item.begin(), item.end());
            ++*count;
        }
        if (whole < n) break;
        first += int32_t(n);
    }
    return Status::Ok();
}

}  // namespace

Status Build(DbfTable* table, os::FileHandle file, const std::string& indexPath, Header shape,
             const index::KeyForm& form, const CompiledExpr* key)
{
    const int32_t savedRecno = table->recno;
    const size_t recordLength = size_t(uint16_t(table->recordLength));
    std::vector<uint8_t> savedRecord(table->record.data(), table->record.data() + recordLength);
    auto restore = [&](Status status) {
        std::memcpy(table->record.data(), savedRecord.data(), recordLength);
        table->recno = savedRecno;
        return status;
    };
    try {
        sort::RecordLayout layout;
        layout.recordSize = shape.itemSize;
        layout.keyOffset = kItemKey;
        layout.keyLength = shape.keyLength;  // plain bytes; the sort is stable
        // Work files go beside the index being built, where the caller can write.
        const std::string workDir = sort::DirectoryOf(indexPath);
        std::vector<uint8_t> memory;
        sort::ScratchFile spill, sorted;
        uint64_t spilled = 0, count = 0;
        Status st = CollectItems(table, form, key, shape.itemSize, workDir, memory, spill, &spilled,
                                 &count);
        if (!st.ok()) return restore(st);

        os::FileHandle sortedFile = os::kNoFile;
        uint64_t sortedBytes = 0;
        if (spilled == 0) {
            if (!sort::SortRecordsInMemory(memory.data(), memory.size() / shape.itemSize, layout)
                     .ok())
                return restore(Status::NoMemory());
        } else {
            if (os::WriteAt(spill.handle(), memory.data(), memory.size(), spilled) !=
                int64_t(memory.size()))
                return restore(Status::Io(TK_ERR_INDEX_WRITE));
            memory.clear();
            memory.shrink_to_fit();
            const size_t bufferBytes =
                std::max(sortBudget.load(), layout.recordSize * sort::kMinBufferRecords);
            if (!sorted.Create(workDir, "_ntx").ok() ||
                !sort::SortFile(spill.handle(), sorted.handle(), bufferBytes, layout, workDir).ok())
                return restore(Status::Io(TK_ERR_INDEX_WRITE));
            spill.Remove();
            sortedFile = sorted.handle();
            sortedBytes = count * shape.itemSize;
        }

        if (!os::SetFileSize(file, 0).ok()) return restore(Status::Io(TK_ERR_INDEX_WRITE));
        ItemSource source(memory, sortedFile, sortedBytes, shape.itemSize);
        TreeWriter writer(file, shape, source);
        uint32_t root = 0;
        if (!(st = writer.Write(count, &root)).ok()) return restore(st);
        shape.root = root;
        shape.pageCount = writer.written();
        uint8_t header[kPageSize] = {};
        EncodeHeader(shape, std::span<uint8_t, kHeaderBytes>(header, kHeaderBytes));
        if (os::WriteAt(file, header, sizeof header, 0) != int64_t(sizeof header))
            return restore(Status::Io(TK_ERR_INDEX_WRITE));
        return restore(Status::Ok());
    } catch (const std::bad_alloc&) {
        return restore(Status::NoMemory());
    }
}

size_t SetRebuildSortBudget(size_t bytes)
{
    return sortBudget.exchange(bytes);
}

}  // namespace tk::ntx
