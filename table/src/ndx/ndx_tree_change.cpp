// Key changes of the .NDX engine: insert with page splits that carry up to a new
// root, remove with the unlinking of emptied pages, and update.
//
// Splits keep the tree balanced: a full leaf splits in two, its parent takes the new
// page beside it and, when that overfills the parent, the parent splits in turn; only
// a split of the root adds a level.  A branch holds keys-per-page entries plus, in the
// right-most slot, one child without a separator.
#include <algorithm>
#include <cstring>

#include "ndx/ndx_tree.h"

namespace tk::ndx {

namespace {

using Cells = std::vector<uint8_t>;  // consecutive entries of entry-size bytes

void CellsFromPage(const Page& page, uint16_t es, Cells* cells)
{
    cells->assign(page.Entry(0, es), page.Entry(page.Count(), es));
}

// A leaf's child fields mean nothing; other writers may leave bytes there.  They are
// zeroed whenever a leaf is rewritten, so that no entry moved to the front of a page
// can make that page look like a branch.
void ClearLeafChildren(Cells* cells, uint16_t es)
{
    for (size_t at = 0; at < cells->size(); at += es)
        coding::PutLe32(cells->data() + at + kEntryChild, 0);
}

// Likewise a branch's record-number fields, which must read 0 in a page's first entry.
void ClearBranchRecnos(Cells* cells, uint16_t es)
{
    for (size_t at = 0; at < cells->size(); at += es)
        coding::PutLe32(cells->data() + at + kEntryRecno, 0);
}

void PageFromCells(const uint8_t* cells, size_t count, uint32_t rightMost, uint16_t es, Page* page)
{
    page->Clear();
    page->SetCount(uint16_t(count));
    if (count) std::memcpy(page->Entry(0, es), cells, count * es);
    page->SetRightMost(rightMost, es);
}

void MakeEntry(uint8_t* out, uint16_t es, uint32_t child, uint32_t recno, const uint8_t* key,
               size_t keyBytes)
{
    std::memset(out, 0, es);
    coding::PutLe32(out + kEntryChild, child);
    coding::PutLe32(out + kEntryRecno, recno);
    std::memcpy(out + kEntryKey, key, keyBytes);
}

}  // namespace

Status Tree::Insert(Cursor& cursor, const uint8_t* key, uint32_t recno)
{
    if (recno == 0) return Status::Corrupt();
    Status st = ReadHeader();
    if (st != Status::Ok()) return st;
    const uint16_t es = header_.entrySize;
    const size_t kb = KeyBytes();

    // Upper-bound descent: the new entry goes after every equal key.  Going down the
    // last child of a branch without a right-most child, a greater key raises that
    // child's separator on the way, since it becomes the subtree's largest key.
    Descent d;
    std::vector<bool> raised;
    uint32_t number = header_.root;
    for (;;) {
        Page page;
        PageKind kind;
        if ((st = ReadPage(number, &page, &kind)) != Status::Ok()) return st;
        if (kind != PageKind::Branch) {
            if ((st = EnterLeaf(d, page)) != Status::Ok()) return st;
            break;
        }
        uint16_t count = page.Count();
        uint16_t i = 0;
        while (i < count && Compare(key, page.Key(i, es), kb) >= 0) ++i;
        bool raise = false;
        if (i == count && page.RightMost(es) == 0) {
            i = uint16_t(count - 1);
            std::memcpy(page.Entry(i, es) + kEntryKey, key, kb);
            raise = true;
        }
        number = ChildAt(page, i, es);
        if ((st = PushBranch(d, page, i)) != Status::Ok()) return st;
        raised.push_back(raise);
    }
    uint16_t pos = 0;
    while (pos < d.leaf.Count() && Compare(key, d.leaf.Key(pos, es), kb) >= 0) ++pos;
    d.pos = pos;

    bool duplicate = false;
    if ((st = IsDuplicate(d, key, recno, &duplicate)) != Status::Ok()) return st;
    if (duplicate) return Status::Duplicate();

    for (size_t l = 0; l < d.levels.size(); ++l) d.levels[l].dirty = raised[l];
    st = InsertInto(d, key, recno);
    if (st != Status::Ok()) return st;
    // The cursor stands on the new entry; after a split its leaf is found again lazily.
    cursor.path.clear();
    cursor.leaf = 0;
    cursor.recno = recno;
    std::memset(cursor.key.data(), 0, cursor.key.size());
    std::memcpy(cursor.key.data(), key, header_.keyLength);
    return Status::Ok();
}

// Equal keys may run back over earlier leaves; only then is a second search needed.
Status Tree::IsDuplicate(Descent& d, const uint8_t* key, uint32_t recno, bool* duplicate)
{
    const uint16_t es = header_.entrySize;
    const size_t kb = KeyBytes();
    *duplicate = false;
    int i = int(d.pos) - 1;
    for (; i >= 0 && Compare(key, d.leaf.Key(i, es), kb) == 0; --i)
        if (d.leaf.Recno(i, es) == recno) {
            *duplicate = true;
            return Status::Ok();
        }
    if (i >= 0) return Status::Ok();
    bool leftmost = std::all_of(d.levels.begin(), d.levels.end(),
                                [](const Level& lv) { return lv.index == 0; });
    if (leftmost) return Status::Ok();
    Descent probe;
    SeekOutcome where;
    Status st = Locate(probe, key, kb, recno, &where);
    if (st != Status::Ok()) return st;
    *duplicate = (where == SeekOutcome::Found);
    return Status::Ok();
}

Status Tree::InsertInto(Descent& d, const uint8_t* key, uint32_t recno)
{
    const uint16_t es = header_.entrySize;
    Cells cells;
    CellsFromPage(d.leaf, es, &cells);
    ClearLeafChildren(&cells, es);
    cells.insert(cells.begin() + size_t(d.pos) * es, es, 0);
    MakeEntry(cells.data() + size_t(d.pos) * es, es, 0, recno, key, KeyBytes());
    const size_t count = cells.size() / es;
    if (count <= header_.keysPerPage) {
        PageFromCells(cells.data(), count, 0, es, &d.leaf);
        Status st = WritePage(d.leaf);
        for (size_t l = 0; st.ok() && l < d.levels.size(); ++l)
            if (d.levels[l].dirty) st = WritePage(d.levels[l].page);
        return st;
    }
    return SplitAndWrite(d, cells, 0, d.levels.size(), true);
}

// Splits the overfull node at `level` (d.levels.size() is the leaf) whose entries are
// `cells`: the lower half keeps the page, the upper half goes to a new page beside it
// and inherits the right-most child.  The parent is changed in memory and, when it
// overfills in turn, split the same way; a split root stays where it is and points to
// two new pages.  Raised separators above the split are written at the end.
Status Tree::SplitAndWrite(Descent& d, Cells& cells, uint32_t rightMost, size_t level, bool leaf)
{
    const uint16_t es = header_.entrySize;
    const size_t kb = KeyBytes();
    const size_t count = cells.size() / es;
    // Halve the children: a leaf's entries, or a branch's entries plus its right-most.
    const size_t lowerCount = (count + (rightMost ? 1 : 0)) / 2;
    const uint8_t* lower = cells.data();
    const uint8_t* upper = cells.data() + lowerCount * es;
    const size_t upperCount = count - lowerCount;
    uint8_t lowerMax[kMaxKeyLength] = {};
    std::memcpy(lowerMax, lower + (lowerCount - 1) * es + kEntryKey, kb);
    const uint32_t self = leaf ? d.leaf.number : d.levels[level].page.number;
    Status st;

    if (level == 0) return SplitRoot(self, cells, lowerCount, rightMost, lowerMax);

    uint32_t u;
    if ((st = AllocatePage(&u)) != Status::Ok()) return st;
    Page pu;
    Page pl;
    pu.number = u;
    pl.number = self;
    PageFromCells(upper, upperCount, rightMost, es, &pu);
    PageFromCells(lower, lowerCount, 0, es, &pl);

    const size_t parentLevel = leaf ? d.levels.size() - 1 : level - 1;
    Level& parent = d.levels[parentLevel];
    const uint16_t j = parent.index;
    Cells pcells;
    CellsFromPage(parent.page, es, &pcells);
    ClearBranchRecnos(&pcells, es);
    uint32_t parentRight = parent.page.RightMost(es);
    if (j >= parent.page.Count()) {
        // The split page was the right-most child: it gets a separator of its own and
        // the new page takes over the right-most slot.
        pcells.resize(pcells.size() + es);
        MakeEntry(pcells.data() + pcells.size() - es, es, self, 0, lowerMax, kb);
        parentRight = u;
    } else {
        // Entry j keeps pointing at the split page, now with the lower half's largest
        // key; the new page follows with the old separator, the upper half's largest.
        uint8_t* ej = pcells.data() + size_t(j) * es;
        Cells next(ej, ej + es);
        coding::PutLe32(next.data() + kEntryChild, u);
        std::memcpy(ej + kEntryKey, lowerMax, kb);
        pcells.insert(pcells.begin() + size_t(j + 1) * es, next.begin(), next.end());
    }

    if ((st = WritePage(pu)) != Status::Ok() || (st = WritePage(pl)) != Status::Ok()) return st;
    if ((st = WriteHeader()) != Status::Ok()) return st;
    if (pcells.size() / es > header_.keysPerPage && parentRight == 0) {
        // A full branch without a right-most child still has room for one more child:
        // its last entry moves to the right-most slot and drops its separator, which
        // the separator above this branch already covers.
        parentRight = coding::GetLe32(pcells.data() + pcells.size() - es + kEntryChild);
        pcells.resize(pcells.size() - es);
    }
    if (pcells.size() / es > header_.keysPerPage)
        return SplitAndWrite(d, pcells, parentRight, parentLevel, false);
    PageFromCells(pcells.data(), pcells.size() / es, parentRight, es, &parent.page);
    if ((st = WritePage(parent.page)) != Status::Ok()) return st;
    for (size_t l = 0; l < parentLevel; ++l)
        if (d.levels[l].dirty && (st = WritePage(d.levels[l].page)) != Status::Ok()) return st;
    return Status::Ok();
}

// The root keeps its page number: both halves move to two new pages, and the root
// becomes a branch over them (the upper half keeps the right-most child, if any).
Status Tree::SplitRoot(uint32_t self, const Cells& cells, size_t lowerCount, uint32_t rightMost,
                       const uint8_t* lowerMax)
{
    const uint16_t es = header_.entrySize;
    const size_t kb = KeyBytes();
    const size_t upperCount = cells.size() / es - lowerCount;
    const uint8_t* lower = cells.data();
    const uint8_t* upper = cells.data() + lowerCount * es;
    uint32_t a;
    uint32_t b;
    Status st;
    if ((st = AllocatePage(&a)) != Status::Ok() || (st = AllocatePage(&b)) != Status::Ok())
        return st;
    Page pa;
    Page pb;
    Page root;
    pa.number = a;
    pb.number = b;
    root.number = self;
    PageFromCells(lower, lowerCount, 0, es, &pa);
    PageFromCells(upper, upperCount, rightMost, es, &pb);
    Cells top(size_t(2) * es, 0);
    MakeEntry(top.data(), es, a, 0, lowerMax, kb);
    size_t topCount = 1;
    uint32_t topRight = b;
    if (rightMost == 0) {
        MakeEntry(top.data() + es, es, b, 0, upper + (upperCount - 1) * es + kEntryKey, kb);
        topCount = 2;
        topRight = 0;
    }
    PageFromCells(top.data(), topCount, topRight, es, &root);
    if ((st = WritePage(pa)) != Status::Ok() || (st = WritePage(pb)) != Status::Ok() ||
        (st = WriteHeader()) != Status::Ok())
        return st;
    return WritePage(root);
}

Status Tree::Remove(Cursor& cursor, const uint8_t* key, uint32_t recno)
{
    Status st = ReadHeader();
    if (st != Status::Ok()) return st;
    Descent d;
    SeekOutcome where;
    if ((st = Locate(d, key, KeyBytes(), recno, &where)) != Status::Ok()) return st;
    if (where != SeekOutcome::Found) return Status::NotFound();
    // The cursor keeps the removed entry; a skip from it reports a lost position.
    Save(d, cursor);
    return RemoveAt(d);
}

Status Tree::RemoveAt(Descent& d)
{
    const uint16_t es = header_.entrySize;
    Cells cells;
    CellsFromPage(d.leaf, es, &cells);
    ClearLeafChildren(&cells, es);
    cells.erase(cells.begin() + size_t(d.pos) * es, cells.begin() + size_t(d.pos + 1) * es);
    const size_t count = cells.size() / es;
    PageFromCells(cells.data(), count, 0, es, &d.leaf);
    Status st = WritePage(d.leaf);
    if (st != Status::Ok()) return st;
    if (count > 0) {
        if (d.pos == count) return FixSeparators(d, d.levels.size(), d.leaf.Key(count - 1, es));
        return Status::Ok();
    }
    // The leaf is empty: take it out of its parent, and so on upwards while pages
    // empty.  A branch left with one child is replaced by that child.  The root stays
    // as an empty page when the last key goes.
    for (size_t level = d.levels.size(); level-- > 0;) {
        Level& lv = d.levels[level];
        Page& p = lv.page;
        const uint16_t pc = p.Count();
        const uint32_t right = p.RightMost(es);
        bool maxChanged;
        if (lv.index >= pc) {
            p.SetRightMost(0, es);
            maxChanged = true;
        } else {
            CellsFromPage(p, es, &cells);
            ClearBranchRecnos(&cells, es);
            cells.erase(cells.begin() + size_t(lv.index) * es,
                        cells.begin() + size_t(lv.index + 1) * es);
            maxChanged = (right == 0 && lv.index == pc - 1);
            PageFromCells(cells.data(), cells.size() / es, right, es, &p);
        }
        const uint16_t left = p.Count();
        const size_t children = left + (p.RightMost(es) ? 1 : 0);
        if (children == 0) {
            if (level == 0) return WritePage(p);
            continue;  // this branch is empty too: unlink it from its own parent
        }
        if (children == 1) {
            uint32_t only = left ? p.Child(0, es) : p.RightMost(es);
            if (level == 0) {
                header_.root = only;
                return WriteHeader();
            }
            Level& up = d.levels[level - 1];
            if (up.index >= up.page.Count())
                up.page.SetRightMost(only, es);
            else
                coding::PutLe32(up.page.Entry(up.index, es) + kEntryChild, only);
            if ((st = WritePage(up.page)) != Status::Ok()) return st;
            if (maxChanged && left) return FixSeparators(d, level, p.Key(0, es));
            return Status::Ok();
        }
        if ((st = WritePage(p)) != Status::Ok()) return st;
        if (maxChanged) return FixSeparators(d, level, p.Key(left - 1, es));
        return Status::Ok();
    }
    return Status::Ok();
}

// Carries a page's new largest key into the separators above it: level is the page's
// own level (d.levels.size() for the leaf).  A page reached through a right-most slot
// has no separator in its parent, so the change goes on upwards; otherwise it stops
// once the changed separator is not its page's largest.
Status Tree::FixSeparators(Descent& d, size_t level, const uint8_t* newMax)
{
    const uint16_t es = header_.entrySize;
    uint8_t key[kMaxKeyLength];
    std::memcpy(key, newMax, KeyBytes());
    for (size_t l = level; l-- > 0;) {
        Level& lv = d.levels[l];
        Page& p = lv.page;
        if (lv.index >= p.Count()) continue;
        std::memcpy(p.Entry(lv.index, es) + kEntryKey, key, KeyBytes());
        Status st = WritePage(p);
        if (st != Status::Ok()) return st;
        if (!(lv.index == p.Count() - 1 && p.RightMost(es) == 0)) return Status::Ok();
    }
    return Status::Ok();
}

Status Tree::Update(Cursor& cursor, uint32_t recno, const uint8_t* oldKey, const uint8_t* newKey)
{
    Status st = ReadHeader();
    if (st != Status::Ok()) return st;
    const size_t kb = KeyBytes();
    if (std::memcmp(oldKey, newKey, kb) == 0) {
        // Unchanged key: nothing to move, but a missing entry is put back.
        SeekOutcome where;
        uint32_t found = 0;
        if ((st = Find(cursor, oldKey, kb, recno, &where, &found)) != Status::Ok()) return st;
        if (where == SeekOutcome::Found) return Status::Ok();
        st = Insert(cursor, newKey, recno);
        return st.ok() ? Status::NotFound() : st;
    }
    st = Remove(cursor, oldKey, recno);
    if (st != Status::Ok() && !st.Is(Cause::NotFound)) return st;
    Status ins = Insert(cursor, newKey, recno);
    if (ins != Status::Ok()) return ins;
    return st;
}

}  // namespace tk::ndx
