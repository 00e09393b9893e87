/*
 * Streams sorted items into tree pages while holding one unfinished page per level. Begin works
 * out the levels and opens the first page of each. Add then fills a leaf, and once Complete has
 * written it, the next item goes to the nearest unfinished level above as a separator and reopens
 * the levels below. Finish writes the header after every page is down.
 */
#include "ntx/ntx_bulk_write.h"

#include <cstring>

#include "base/coding.h"
#include "tabkit.h"

namespace tk::ntx {

// A level of I items in P pages passes P - 1 of them up as separators.
Status BulkWriter::Begin(uint64_t keys)
{
    const uint64_t max = header_.max;
    levels_.clear();
    for (uint64_t items = keys;;) {
        // Rounds (items + 1) / (max + 1) up, as each page but the last also uses up one separator.
        // With max 4 and 11 keys: 3 leaves holding 9 items, then a root holding 2.
        const uint64_t pages = items == 0 ? 1 : (items + 1 + max) / (max + 1);
        Level level;
        level.items = items - (pages - 1);
        level.pages = pages;
        levels_.push_back(std::move(level));
        if (pages == 1) break;
        items = pages - 1;
    }
    return Open(levels_.size() - 1);
}

// The number of items of the next page of a level: max, but the last two pages share
// what is left so that both hold at least half of max.
uint16_t BulkWriter::NextSize(Level& l) const
{
    const uint64_t max = header_.max;
    const uint64_t index = l.done++;
    if (l.pages == 1) return uint16_t(l.items);
    // Never below max, given how Begin sizes a level, so the unsigned subtraction below cannot
    // wrap. With 9 items in 3 pages of max 4, lastTwo is 5 and the sizes are 4, 3, 2.
    const uint64_t lastTwo = l.items - (l.pages - 2) * max;
    if (index + 2 < l.pages) return uint16_t(max);
    const uint64_t half = max / 2;
    const uint64_t second = lastTwo - max >= half ? max : (lastTwo + 1) / 2;
    return uint16_t(index + 2 == l.pages ? second : lastTwo - second);
}

Status BulkWriter::Open(size_t level)
{
    for (size_t lv = level + 1; lv-- > 0;) {
        Level& l = levels_[lv];
        l.size = NextSize(l);
        l.filled.clear();
        l.children.clear();
    }
    target_ = 0;
    // Only the root of an empty index is a page without items.
    return levels_[0].size == 0 ? Complete(0) : Status::Ok();
}

Status BulkWriter::Add(uint32_t recno, const uint8_t* key)
{
    // Also refuses the first item after Begin(0), which has already written the empty root.
    if (rootWritten_) return Status::Io(TK_ERR_INDEX_WRITE);
    Level& l = levels_[target_];
    const size_t at = l.filled.size();
    l.filled.resize(at + header_.itemSize, 0);
    coding::PutLe32(l.filled.data() + at + kItemRecno, recno);
    std::memcpy(l.filled.data() + at + kItemKey, key, header_.keyLength);
    if (target_ > 0) return Open(target_ - 1);  // the subtree after this separator
    if (l.filled.size() == size_t(l.size) * header_.itemSize) return Complete(0);
    return Status::Ok();
}

Status BulkWriter::Complete(size_t level)
{
    Level& l = levels_[level];
    page_.InitSlots(header_);
    for (uint16_t i = 0; i < l.size; ++i) {
        uint8_t* area = page_.bytes + page_.Slot(i);
        std::memcpy(area, l.filled.data() + size_t(i) * header_.itemSize, header_.itemSize);
        // Child i holds the keys before item i; leaves have no children and get 0.
        coding::PutLe32(area + kItemChild, i < l.children.size() ? l.children[i] : 0);
    }
    page_.SetCount(l.size);
    page_.SetRightMost(l.size < l.children.size() ? l.children[l.size] : 0);
    // Page offsets are stored in 32 bits.
    if (next_ + kPageSize > uint64_t(UINT32_MAX)) return Status::Io(TK_ERR_INDEX_WRITE);
    page_.offset = uint32_t(next_);
    if (os::WriteAt(file_, page_.bytes, kPageSize, next_) != int64_t(kPageSize))
        return Status::Io(TK_ERR_INDEX_WRITE);
    next_ += kPageSize;
    if (level + 1 == levels_.size()) {
        header_.root = page_.offset;
        rootWritten_ = true;
        return Status::Ok();
    }
    Level& up = levels_[level + 1];
    up.children.push_back(page_.offset);
    // A branch is finished by its last child, not its last item.
    if (up.children.size() == size_t(up.size) + 1) return Complete(level + 1);
    target_ = level + 1;
    return Status::Ok();
}

Status BulkWriter::Finish()
{
    if (!rootWritten_) return Status::Io(TK_ERR_INDEX_WRITE);
    // Counts the header page too.
    header_.pageCount = uint32_t(next_ / kPageSize);
    uint8_t header[kPageSize] = {};
    EncodeHeader(header_, std::span<uint8_t, kHeaderBytes>(header, kHeaderBytes));
    if (os::WriteAt(file_, header, sizeof header, 0) != int64_t(sizeof header))
        return Status::Io(TK_ERR_INDEX_WRITE);
    return Status::Ok();
}

}  // namespace tk::ntx
