// Changing an .NTX tree: insertion with median splits, removal with borrowing and
// merging, and the root's growth and collapse.
//
// A page gains or loses one item in place: only its slot table turns, as other
// programs expect.  A page that splits, borrows or merges is laid out afresh.  Either
// way the right-most area keeps only its child: record number and key bytes are zero,
// so no reader that looks into that area finds a stale item there.
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/coding.h"
#include "ntx/ntx_tree.h"

namespace tk::ntx {

namespace {

// The items of a page as a list: each item's bytes (child, record number, key, zeros
// up to the item size), and the right-most child.
struct Node {
    uint16_t itemSize = 0;
    std::vector<uint8_t> items;
    uint32_t rightMost = 0;
    uint32_t offset = 0;

    size_t Count() const { return items.size() / itemSize; }
    uint8_t* At(size_t i) { return items.data() + i * itemSize; }
    uint32_t Child(size_t i) const
    {
        return i < Count() ? coding::GetLe32(items.data() + i * itemSize + kItemChild) : rightMost;
    }
    void SetChild(size_t i, uint32_t child)
    {
        if (i < Count())
            coding::PutLe32(At(i) + kItemChild, child);
        else
            rightMost = child;
    }
    void Insert(size_t i, const uint8_t* item)
    {
        items.insert(items.begin() + ptrdiff_t(i * itemSize), item, item + itemSize);
    }
    void Erase(size_t i)
    {
        auto first = items.begin() + ptrdiff_t(i * itemSize);
        items.erase(first, first + itemSize);
    }
};

Node Decode(const Page& page, const Header& h)
{
    Node node;
    node.itemSize = h.itemSize;
    node.offset = page.offset;
    node.items.assign(size_t(page.Count()) * h.itemSize, 0);
    for (size_t i = 0; i < page.Count(); ++i)
        std::memcpy(node.At(i), page.Item(i), kItemKey + h.keyLength);
    node.rightMost = page.RightMost();
    return node;
}

// Lays the node out on a fresh page: items in areas 0 .. n-1, the right-most child in
// area n (every one of them inside the page, since n <= max).
void Encode(const Node& node, const Header& h, Page* page)
{
    page->InitSlots(h);
    page->offset = node.offset;
    const size_t n = node.Count();
    for (size_t i = 0; i < n; ++i)
        std::memcpy(page->bytes + page->Slot(i), node.items.data() + i * h.itemSize, h.itemSize);
    page->SetCount(uint16_t(n));
    page->SetRightMost(node.rightMost);
}

// The bytes of the area at slot i that lie inside the page, from its record number on.
void ZeroAfterChild(Page& page, size_t i, uint16_t itemSize)
{
    const size_t from = size_t(page.Slot(i)) + kItemRecno;
    const size_t to = std::min<size_t>(kPageSize, size_t(page.Slot(i)) + itemSize);
    if (from < to) std::memset(page.bytes + from, 0, to - from);
}

// Puts `item` at position i of a page that is not full; the child at position i + 1
// becomes `rightChild`.  Only the slot table turns.
void InsertInPlace(Page& page, const Header& h, uint16_t i, const uint8_t* item,
                   uint32_t rightChild)
{
    const uint16_t n = page.Count();
    const uint32_t rightMost = page.RightMost();
    page.MakeItemAreaAt(n, h.itemSize);
    std::memcpy(page.bytes + page.Slot(n), item, h.itemSize);
    for (uint16_t k = n; k > i; --k) page.SwapSlots(k, k - 1);
    page.SetCount(uint16_t(n + 1));
    page.SetChild(n + 1, rightMost);
    ZeroAfterChild(page, n + 1, h.itemSize);
    page.SetChild(i + 1, rightChild);
}

// Removes item i and the child at position i; the child at i + 1 takes its place.
void RemoveInPlace(Page& page, const Header& h, uint16_t i)
{
    const uint16_t n = page.Count();
    const uint32_t rightMost = page.RightMost();
    const uint32_t freed = page.Slot(n);
    for (uint16_t k = i; k + 1 < n; ++k) page.SwapSlots(k, k + 1);
    page.SetCount(uint16_t(n - 1));
    page.SetChild(n - 1, rightMost);
    ZeroAfterChild(page, n - 1, h.itemSize);
    coding::PutLe32(page.bytes + freed + kItemChild, 0);
}

}  // namespace

// A change collects the pages it writes and writes them only once it has made them
// all, new pages first, the header last: running out of memory half way through a
// split or a merge leaves the file as it was.
Status Tree::WritePage(const Page& page)
{
    pending_.push_back(page);
    return Status::Ok();
}

Status Tree::WriteHeader()
{
    headerPending_ = true;
    return Status::Ok();
}

Status Tree::Flush()
{
    for (const Page& page : pending_)
        if (!pages_.Write(page.offset / kPageSize, page.bytes)) return Status::Io();
    if (headerPending_) {
        uint8_t bytes[kHeaderBytes];
        header_.pageCount = uint32_t(fileSize_ / kPageSize);
        EncodeHeader(header_, std::span<uint8_t, kHeaderBytes>(bytes, sizeof bytes));
        if (os::WriteAt(file_, bytes, sizeof bytes, 0) != int64_t(sizeof bytes))
            return Status::Io();
    }
    KeepHeader();
    return Status::Ok();
}

template <class Change>
Status Tree::Changing(Change change)
{
    pending_.clear();
    headerPending_ = false;
    Status st;
    try {
        st = change();
    } catch (...) {
        pending_.clear();
        fileSize_ = 0;  // pages handed out were never written
        kept_.reset();
        throw;
    }
    if (st.ok()) st = Flush();
    if (!st.ok()) {
        fileSize_ = 0;
        kept_.reset();
    }
    pending_.clear();
    return st;
}

// A new page goes at the end of the file as it is now (the caller holds the index's
// write lock), never at an offset a count in the header claims.
Status Tree::AppendPage(uint32_t* offset)
{
    const uint64_t at = (fileSize_ + kPageSize - 1) / kPageSize * kPageSize;
    if (at + kPageSize > uint64_t(UINT32_MAX)) return Status::Io(TK_ERR_INDEX_WRITE);
    *offset = uint32_t(at);
    fileSize_ = at + kPageSize;
    return Status::Ok();
}

// Inserts `item` at the position recorded for `level`, with `rightChild` as the child
// that follows it; a full page splits and sends its median up.
Status Tree::InsertAt(Descent& d, size_t level, const uint8_t* item, uint32_t rightChild,
                      Cursor& cursor)
{
    Page& page = d[level].page;
    const uint16_t k = d[level].index;
    if (page.Count() < header_.max) {
        InsertInPlace(page, header_, k, item, rightChild);
        TK_TRY(WritePage(page));
        if (level + 1 == d.size()) Save(d, cursor);
        return Status::Ok();
    }
    // Split around the median of the max + 1 items: the lower half stays, the upper
    // half goes to a new page, the median goes up with the two halves beside it.
    Node all = Decode(page, header_);
    all.Insert(k, item);
    all.SetChild(k + 1u, rightChild);
    const size_t total = all.Count();
    const size_t h = total / 2;
    Node lower, upper;
    lower.itemSize = upper.itemSize = header_.itemSize;
    lower.items.assign(all.items.begin(), all.items.begin() + ptrdiff_t(h * header_.itemSize));
    lower.rightMost = all.Child(h);
    lower.offset = page.offset;
    upper.items.assign(all.items.begin() + ptrdiff_t((h + 1) * header_.itemSize), all.items.end());
    upper.rightMost = all.rightMost;
    TK_TRY(AppendPage(&upper.offset));
    std::vector<uint8_t> median(all.At(h), all.At(h) + header_.itemSize);
    coding::PutLe32(median.data() + kItemChild, lower.offset);

    Page out;
    Encode(upper, header_, &out);
    TK_TRY(WritePage(out));
    Encode(lower, header_, &out);
    TK_TRY(WritePage(out));
    cursor.path.clear();  // the new item is found again by its key on the next move
    if (level > 0) {
        TK_TRY(InsertAt(d, level - 1, median.data(), upper.offset, cursor));
        cursor.path.clear();
        return WriteHeader();
    }
    Node root;
    root.itemSize = header_.itemSize;
    root.Insert(0, median.data());
    root.rightMost = upper.offset;
    TK_TRY(AppendPage(&root.offset));
    Encode(root, header_, &out);
    TK_TRY(WritePage(out));
    header_.root = root.offset;
    return WriteHeader();
}

Status Tree::Update(Cursor& cursor, uint32_t recno, const uint8_t* oldKey, const uint8_t* newKey)
{
    const Status removed = Remove(cursor, oldKey, recno);
    if (!removed.ok() && !removed.Is(Cause::NotFound)) return removed;
    TK_TRY(Insert(cursor, newKey, recno));
    return removed;
}

Status Tree::Insert(Cursor& cursor, const uint8_t* key, uint32_t recno)
{
    return Changing([&] { return InsertEntry(cursor, key, recno); });
}

Status Tree::InsertEntry(Cursor& cursor, const uint8_t* key, uint32_t recno)
{
    TK_TRY(ReadHeader());
    // New pages go at the end of the file as it is now, other writers' pages included.
    const int64_t size = os::FileSize(file_);
    if (size < 0) return Status::Io();
    fileSize_ = uint64_t(size);
    const uint16_t length = KeyLength();
    // The gap after every equal key.
    Descent d;
    TK_TRY(Push(d, header_.root));
    for (;;) {
        Level& l = d.back();
        uint16_t lo = 0, hi = l.page.Count();
        while (lo < hi) {
            const uint16_t mid = uint16_t((lo + hi) / 2);
            if (std::memcmp(l.page.Key(mid), key, length) <= 0)
                lo = uint16_t(mid + 1);
            else
                hi = mid;
        }
        l.index = lo;
        const uint32_t child = l.page.Child(lo);
        if (child == 0) break;
        TK_TRY(Push(d, child));
    }
    // The same key and record must not be there already: the equal keys lie just
    // before the gap.
    {
        Descent back = d;
        Step step;
        TK_TRY(EnterBackward(back, back.back().index, &step));
        while (step == Step::On) {
            const Level& l = back.back();
            if (std::memcmp(l.page.Key(l.index), key, length) != 0) break;
            if (l.page.Recno(l.index) == recno) return Status::Duplicate();
            TK_TRY(Prev(back, &step));
        }
    }
    std::vector<uint8_t> item(header_.itemSize, 0);
    coding::PutLe32(item.data() + kItemRecno, recno);
    std::memcpy(item.data() + kItemKey, key, length);
    cursor.Reset();
    cursor.recno = recno;
    std::memcpy(cursor.key.data(), key, length);
    return InsertAt(d, d.size() - 1, item.data(), 0, cursor);
}

// After a page at `level` lost an item: while a page other than the root holds fewer
// than half of max, it borrows an item through its parent from a sibling that can
// spare one, or merges with the sibling and the separator between them, and the
// parent is looked at in turn.
Status Tree::Rebalance(Descent& d, size_t level)
{
    for (size_t lv = level; lv > 0; --lv) {
        Page& page = d[lv].page;
        if (page.Count() >= MinFill()) return Status::Ok();
        Page& parent = d[lv - 1].page;
        const uint16_t k = d[lv - 1].index;
        const uint16_t parentCount = parent.Count();
        if (parentCount == 0) continue;  // an empty inner page of another program's tree
        const bool right = k < parentCount;
        const uint16_t sep = right ? k : uint16_t(k - 1);
        const uint32_t siblingOffset = parent.Child(right ? k + 1u : k - 1u);
        Node self = Decode(page, header_);
        Node sibling;
        sibling.itemSize = header_.itemSize;
        if (siblingOffset != 0) {
            if (siblingOffset == page.offset) return Status::Corrupt();
            Page read;
            TK_TRY(ReadPage(siblingOffset, &read));
            sibling = Decode(read, header_);
        }
        std::vector<uint8_t> separator(parent.Item(sep), parent.Item(sep) + header_.itemSize);
        if (header_.itemSize > kItemKey + KeyLength())
            std::memset(separator.data() + kItemKey + KeyLength(), 0,
                        header_.itemSize - kItemKey - KeyLength());
        Page out;
        if (sibling.Count() > MinFill()) {
            // Borrow: the separator comes down to this page, the sibling's nearest
            // item goes up in its place.
            size_t from = right ? 0 : sibling.Count() - 1;
            std::vector<uint8_t> lent(sibling.At(from), sibling.At(from) + header_.itemSize);
            if (right) {
                coding::PutLe32(separator.data() + kItemChild, self.rightMost);
                self.Insert(self.Count(), separator.data());
                self.rightMost = coding::GetLe32(lent.data() + kItemChild);
                sibling.Erase(0);
            } else {
                coding::PutLe32(separator.data() + kItemChild, sibling.rightMost);
                self.Insert(0, separator.data());
                sibling.rightMost = coding::GetLe32(lent.data() + kItemChild);
                sibling.Erase(from);
            }
            std::memcpy(parent.Item(sep) + kItemRecno, lent.data() + kItemRecno,
                        header_.itemSize - kItemRecno);
            Encode(sibling, header_, &out);
            TK_TRY(WritePage(out));
            Encode(self, header_, &page);
            TK_TRY(WritePage(page));
            return WritePage(parent);
        }
        // Merge: left page, separator, right page in one page, where the left one was.
        Node& left = right ? self : sibling;
        Node& rightNode = right ? sibling : self;
        if (left.Count() + 1 + rightNode.Count() > header_.max) return Status::Ok();
        coding::PutLe32(separator.data() + kItemChild, left.rightMost);
        Node merged;
        merged.itemSize = header_.itemSize;
        merged.items = left.items;
        merged.Insert(merged.Count(), separator.data());
        merged.items.insert(merged.items.end(), rightNode.items.begin(), rightNode.items.end());
        merged.rightMost = rightNode.rightMost;
        merged.offset = left.offset != 0 ? left.offset : rightNode.offset;
        Encode(merged, header_, &page);
        TK_TRY(WritePage(page));
        parent.SetChild(sep + 1u, merged.offset);
        RemoveInPlace(parent, header_, sep);
        TK_TRY(WritePage(parent));
        d[lv - 1].index = sep;
        d.resize(lv + 1);
    }
    return CollapseRoot(d[0].page);
}

// A root left without items but with a child gives way to that child.  The root as
// the change left it is `root`; the pages below it are as the file holds them.
Status Tree::CollapseRoot(const Page& root)
{
    if (root.Count() != 0 || root.RightMost() == 0) return Status::Ok();
    header_.root = root.RightMost();
    for (;;) {
        Page next;
        TK_TRY(ReadPage(header_.root, &next));
        if (next.Count() != 0 || next.RightMost() == 0) break;
        header_.root = next.RightMost();
    }
    return WriteHeader();
}

Status Tree::Remove(Cursor& cursor, const uint8_t* key, uint32_t recno)
{
    return Changing([&] { return RemoveEntry(cursor, key, recno); });
}

Status Tree::RemoveEntry(Cursor& cursor, const uint8_t* key, uint32_t recno)
{
    TK_TRY(ReadHeader());
    cursor.Reset();
    Descent d;
    SeekOutcome outcome;
    uint32_t found = 0;
    TK_TRY(Locate(d, key, KeyLength(), recno, &outcome, &found));
    if (outcome != SeekOutcome::Found) return Status::NotFound();
    const size_t lv = d.size() - 1;
    const uint16_t j = d[lv].index;
    if (d[lv].page.Child(j) != 0) {
        // An inner item takes the place of its in-order predecessor, the last item of
        // its left subtree, which leaves its own page.
        Descent p = d;
        Step step;
        TK_TRY(Prev(p, &step));
        if (step == Step::On && p.size() > lv + 1) {
            Level& q = p.back();
            std::memcpy(p[lv].page.Item(j) + kItemRecno, q.page.Item(q.index) + kItemRecno,
                        size_t(kItemKey - kItemRecno) + KeyLength());
            q.page.SetChild(q.index + 1u, q.page.Child(q.index));
            RemoveInPlace(q.page, header_, q.index);
            TK_TRY(WritePage(q.page));
            TK_TRY(WritePage(p[lv].page));
            return Rebalance(p, p.size() - 1);
        }
        // A left subtree without items: the item goes with its pointer.
    }
    RemoveInPlace(d[lv].page, header_, j);
    TK_TRY(WritePage(d[lv].page));
    return Rebalance(d, lv);
}

}  // namespace tk::ntx
