/*
 * Builds the tree bottom-up while holding one unfinished page per level. Add fills the leaf level;
 * a full page is numbered and queued by WriteLevel, and its last key goes through Push to the
 * level above, which may fill in turn. Finish closes the partly filled pages, settles the root and
 * writes the header. Entries must come in key order, with Finish called once after the last Add.
 */
#include "ndx/ndx_bulk_load.h"

#include <cstring>

namespace tk::ndx {
namespace {
constexpr size_t kBatchPages = 512;  // pages written at once (256 KiB)
}

// The leaf level exists from the start, so Finish without any Add still writes an empty root.
BulkLoader::BulkLoader(os::FileHandle file, const Header& header)
    : file_(file), header_(header), levels_(1)
{
}

Status BulkLoader::WriteLevel(size_t level, uint32_t rightMost, uint32_t* number)
{
    const uint16_t es = header_.entrySize;
    Page page;
    page.number = nextPage_;
    std::vector<uint8_t>& cells = levels_[level].cells;
    page.SetCount(uint16_t(cells.size() / es));
    if (!cells.empty()) std::memcpy(page.Entry(0, es), cells.data(), cells.size());
    page.SetRightMost(rightMost, es);
    // Stops before the page number can wrap round to 0.
    if (nextPage_ == UINT32_MAX - 1) return Status::Io();
    if (pending_.empty()) {
        pending_.reserve(kBatchPages * kPageSize);
        // Pages are queued in number order without gaps, so the first number alone fixes the file
        // offset of the whole batch.
        pendingFirst_ = page.number;
    }
    pending_.insert(pending_.end(), page.bytes, page.bytes + kPageSize);
    if (pending_.size() >= kBatchPages * kPageSize) TK_TRY(FlushPages());
    *number = nextPage_++;
    ++levels_[level].written;
    cells.clear();
    return Status::Ok();
}

Status BulkLoader::FlushPages()
{
    if (pending_.empty()) return Status::Ok();
    const int64_t n =
        os::WriteAt(file_, pending_.data(), pending_.size(), uint64_t(pendingFirst_) * kPageSize);
    if (n != int64_t(pending_.size())) return Status::Io();
    pending_.clear();
    return Status::Ok();
}

// Records a finished page in the level above, writing that level's page in turn
// when it is full.
Status BulkLoader::Push(size_t level, uint32_t child, const uint8_t* maxKey)
{
    const uint16_t es = header_.entrySize;
    if (levels_.size() <= level) levels_.resize(level + 1);
    std::vector<uint8_t>& cells = levels_[level].cells;
    size_t at = cells.size();
    // The zero fill leaves the record number 0, which CheckPage demands of a branch's first entry.
    cells.resize(at + es, 0);
    coding::PutLe32(cells.data() + at + kEntryChild, child);
    std::memcpy(cells.data() + at + kEntryKey, maxKey, header_.keyLength);
    if (Count(level) < header_.keysPerPage) return Status::Ok();
    // Copied out because WriteLevel empties the cells and the next Push may move levels_.
    uint8_t last[kMaxKeyLength];
    std::memcpy(last, cells.data() + at + kEntryKey, header_.keyLength);
    uint32_t number;
    Status st = WriteLevel(level, 0, &number);
    if (st != Status::Ok()) return st;
    return Push(level + 1, number, last);
}

Status BulkLoader::Add(uint32_t recno, const uint8_t* key)
{
    const uint16_t es = header_.entrySize;
    std::vector<uint8_t>& cells = levels_[0].cells;
    size_t at = cells.size();
    // The child field stays 0, which marks the page as a leaf.
    cells.resize(at + es, 0);
    coding::PutLe32(cells.data() + at + kEntryRecno, recno);
    std::memcpy(cells.data() + at + kEntryKey, key, header_.keyLength);
    if (Count(0) < header_.keysPerPage) return Status::Ok();
    uint8_t last[kMaxKeyLength];
    std::memcpy(last, cells.data() + at + kEntryKey, header_.keyLength);
    uint32_t number;
    Status st = WriteLevel(0, 0, &number);
    if (st != Status::Ok()) return st;
    return Push(1, number, last);
}

Status BulkLoader::Finish()
{
    const uint16_t es = header_.entrySize;
    Status st;
    uint32_t root = 0;
    // The size is read afresh on each pass, since Push can add a level. With 3 keys per page and 5
    // entries, leaves 1 and 2 are written and page 3 becomes the root, with child 1 keyed and
    // child 2 right-most. With 7 entries the third leaf fills branch page 4; level 1 is then
    // empty, and level 2 holds the single child 4, which becomes the root.
    for (size_t level = 0; level < levels_.size(); ++level) {
        const bool top = (level + 1 == levels_.size());
        std::vector<uint8_t>& cells = levels_[level].cells;
        const size_t count = cells.size() / es;
        if (top && levels_[level].written == 0) {
            // The only page of the highest level is the root.  A single child is the
            // root itself; otherwise the last child goes to the right-most slot.
            if (level > 0 && count == 1) {
                root = coding::GetLe32(cells.data() + kEntryChild);
                break;
            }
            uint32_t right = 0;
            if (level > 0 && count > 1) {
                right = coding::GetLe32(cells.data() + (count - 1) * es + kEntryChild);
                cells.resize((count - 1) * es);
            }
            if ((st = WriteLevel(level, right, &root)) != Status::Ok()) return st;
            break;
        }
        // The level's last page was exactly full and has already been written and recorded above.
        if (count == 0) continue;
        uint8_t last[kMaxKeyLength];
        std::memcpy(last, cells.data() + (count - 1) * es + kEntryKey, header_.keyLength);
        uint32_t number;
        if ((st = WriteLevel(level, 0, &number)) != Status::Ok()) return st;
        if ((st = Push(level + 1, number, last)) != Status::Ok()) return st;
    }
    // The header goes out after the pages it refers to, so a failed page write returns before the
    // header is replaced.
    TK_TRY(FlushPages());
    header_.root = root;
    header_.nextPage = nextPage_;
    uint8_t page[kPageSize];
    EncodeHeader(header_, std::span<uint8_t, kPageSize>(page, kPageSize));
    return os::WriteAt(file_, page, kPageSize, 0) == kPageSize ? Status::Ok() : Status::Io();
}

}  // namespace tk::ndx
