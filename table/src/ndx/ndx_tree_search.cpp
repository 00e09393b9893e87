// Descents and movement of the .NDX engine: top, bottom, skip and find.
#include <algorithm>

#include "ndx/ndx_tree.h"

namespace tk::ndx {

namespace {
uint16_t ChildCount(const Page& p, uint16_t es)
{
    return uint16_t(p.Count() + (p.RightMost(es) ? 1 : 0));
}
}  // namespace

// A page met twice on one path means the file's pointers form a cycle.
bool Tree::OnPath(const Descent& d, uint32_t number)
{
    for (const Level& lv : d.levels)
        if (lv.page.number == number) return true;
    return false;
}

Status Tree::PushBranch(Descent& d, const Page& page, uint16_t index)
{
    if (OnPath(d, page.number)) return Status::Corrupt();
    d.levels.push_back(Level{page, index, true});
    return Status::Ok();
}

Status Tree::EnterLeaf(Descent& d, const Page& page)
{
    if (OnPath(d, page.number)) return Status::Corrupt();
    d.leaf = page;
    return Status::Ok();
}

// Descends from `start` along the first (or last) child of every branch.  The leaf it
// reaches may be empty; the callers step over empty leaves.
Status Tree::DescendEdge(Descent& d, uint32_t start, bool last, bool* empty)
{
    const uint16_t es = header_.entrySize;
    uint32_t number = start;
    for (;;) {
        Page page;
        PageKind kind;
        Status st = ReadPage(number, &page, &kind);
        if (st != Status::Ok()) return st;
        if (kind != PageKind::Branch) {
            if ((st = EnterLeaf(d, page)) != Status::Ok()) return st;
            uint16_t count = page.Count();
            d.pos = (last && count > 0) ? uint16_t(count - 1) : 0;
            if (empty) *empty = (count == 0);
            return Status::Ok();
        }
        uint16_t index = last ? uint16_t(ChildCount(page, es) - 1) : 0;
        number = ChildAt(page, index, es);
        st = PushBranch(d, page, index);
        if (st != Status::Ok()) return st;
    }
}

// Reads a branch of a remembered path when first needed and checks that it still
// leads to the page below it.
Status Tree::EnsureLoaded(Descent& d, size_t level, uint32_t below)
{
    Level& lv = d.levels[level];
    if (!lv.loaded) {
        PageKind kind;
        Status st = ReadPage(lv.page.number, &lv.page, &kind);
        if (st.Is(Cause::Corrupt)) return Status::Stale();
        if (st != Status::Ok()) return st;
        if (kind != PageKind::Branch) return Status::Stale();
        lv.loaded = true;
    }
    const uint16_t es = header_.entrySize;
    if (lv.index >= ChildCount(lv.page, es) || ChildAt(lv.page, lv.index, es) != below)
        return Status::Stale();
    return Status::Ok();
}

// Moves to the neighbouring leaf through the path: the nearest branch above that has
// a child beyond the one taken gives it, and the descent goes down that child's near
// edge.  *atEdge when the leaf is the last (or first) of the tree.
Status Tree::SiblingLeaf(Descent& d, bool forward, bool* atEdge)
{
    const uint16_t es = header_.entrySize;
    uint32_t below = d.leaf.number;
    for (size_t level = d.levels.size(); level-- > 0;) {
        Status st = EnsureLoaded(d, level, below);
        if (st != Status::Ok()) return st;
        Level& lv = d.levels[level];
        if (forward ? lv.index + 1 < ChildCount(lv.page, es) : lv.index > 0) {
            lv.index = uint16_t(forward ? lv.index + 1 : lv.index - 1);
            uint32_t child = ChildAt(lv.page, lv.index, es);
            d.levels.resize(level + 1);
            *atEdge = false;
            return DescendEdge(d, child, !forward, nullptr);
        }
        below = lv.page.number;
    }
    *atEdge = true;
    return Status::Ok();
}

Status Tree::NextLeaf(Descent& d, bool* atEnd)
{
    return SiblingLeaf(d, true, atEnd);
}
Status Tree::PrevLeaf(Descent& d, bool* atStart)
{
    return SiblingLeaf(d, false, atStart);
}

// Steps over empty leaves (which only foreign or damaged files hold) towards the
// inside of the tree; *empty when no key is left on that side.
Status Tree::EdgeNonEmpty(Descent& d, bool last, bool* empty)
{
    *empty = false;
    while (d.leaf.Count() == 0) {
        bool atEdge = false;
        Status st = last ? PrevLeaf(d, &atEdge) : NextLeaf(d, &atEdge);
        if (st != Status::Ok()) return st;
        if (atEdge) {
            *empty = true;
            return Status::Ok();
        }
    }
    d.pos = last ? uint16_t(d.leaf.Count() - 1) : 0;
    return Status::Ok();
}

void Tree::Save(const Descent& d, Cursor& cursor) const
{
    cursor.path.clear();
    for (const Level& lv : d.levels) cursor.path.push_back(PathStep{lv.page.number, lv.index});
    cursor.leaf = d.leaf.number;
    cursor.recno = d.leaf.Recno(d.pos, header_.entrySize);
    std::copy_n(d.leaf.Key(d.pos, header_.entrySize), header_.keyLength, cursor.key.begin());
}

// The first (or last) key of the tree, stepping over empty leaves.
Status Tree::Edge(Cursor& cursor, bool last)
{
    Status st = ReadHeader();
    if (st != Status::Ok()) return st;
    Descent d;
    bool empty = false;
    if ((st = DescendEdge(d, header_.root, last, nullptr)) != Status::Ok()) return st;
    if ((st = EdgeNonEmpty(d, last, &empty)) != Status::Ok()) return st;
    if (empty) return Status::NotFound();
    Save(d, cursor);
    return Status::Ok();
}

Status Tree::Top(Cursor& cursor)
{
    return Edge(cursor, false);
}
Status Tree::Bottom(Cursor& cursor)
{
    return Edge(cursor, true);
}

// Lower-bound search from the root: the first entry whose key is not below `key` over
// cmpLength bytes and, when recno is given, the entry of that record among the equal
// keys (which may run over several leaves).
Status Tree::Locate(Descent& d, const uint8_t* key, size_t cmpLength, uint32_t recno,
                    SeekOutcome* outcome)
{
    const uint16_t es = header_.entrySize;
    d.levels.clear();
    uint32_t number = header_.root;
    for (;;) {
        Page page;
        PageKind kind;
        Status st = ReadPage(number, &page, &kind);
        if (st != Status::Ok()) return st;
        if (kind != PageKind::Branch) {
            if ((st = EnterLeaf(d, page)) != Status::Ok()) return st;
            break;
        }
        uint16_t count = page.Count();
        uint16_t i = 0;
        while (i < count && Compare(key, page.Key(i, es), cmpLength) > 0) ++i;
        if (i == count && page.RightMost(es) == 0) {
            *outcome = SeekOutcome::PastEnd;
            return Status::Ok();
        }
        number = ChildAt(page, i, es);
        if ((st = PushBranch(d, page, i)) != Status::Ok()) return st;
    }
    d.pos = 0;
    for (;;) {
        const uint16_t count = d.leaf.Count();
        for (; d.pos < count; ++d.pos) {
            int c = Compare(key, d.leaf.Key(d.pos, es), cmpLength);
            if (c > 0) continue;
            if (c < 0) {
                *outcome = SeekOutcome::NextGreater;
                return Status::Ok();
            }
            if (recno == 0 || d.leaf.Recno(d.pos, es) == recno) {
                *outcome = SeekOutcome::Found;
                return Status::Ok();
            }
        }
        bool atEnd = false;
        Status st = NextLeaf(d, &atEnd);
        if (st != Status::Ok()) return st;
        if (atEnd) {
            *outcome = SeekOutcome::PastEnd;
            return Status::Ok();
        }
        d.pos = 0;
    }
}

Status Tree::Find(Cursor& cursor, const uint8_t* key, size_t searchLength, uint32_t recno,
                  SeekOutcome* outcome, uint32_t* found)
{
    Status st = ReadHeader();
    if (st != Status::Ok()) return st;
    size_t cmpLength = (kind_ == KeyKind::Numeric)
                           ? kNumericKeyLength
                           : std::min<size_t>(searchLength, header_.keyLength);
    Descent d;
    SeekOutcome where;
    if ((st = Locate(d, key, cmpLength, recno, &where)) != Status::Ok()) return st;
    if (where == SeekOutcome::PastEnd) {
        // Stand on the last key, so that a following skip moves from there.
        *found = 0;
        *outcome = SeekOutcome::PastEnd;
        st = Bottom(cursor);
        if (st.Is(Cause::NotFound)) {
            cursor.Reset();
            return Status::Ok();
        }
        return st;
    }
    Save(d, cursor);
    *found = cursor.recno;
    if (where == SeekOutcome::Found && kind_ == KeyKind::Character && cmpLength < header_.keyLength)
        where = SeekOutcome::FoundShorter;
    *outcome = where;
    return Status::Ok();
}

// Rebuilds a descent from a remembered cursor.  The remembered leaf is trusted only
// when it still holds the cursor's entry; otherwise (another writer moved it, or the
// cursor was left without a leaf) the entry is searched again from the root.
Status Tree::Restore(const Cursor& cursor, Descent& d, bool* lost)
{
    const uint16_t es = header_.entrySize;
    *lost = false;
    if (cursor.leaf != 0) {
        // Read in place: a step reads its leaf and copies no page.
        Page& page = d.leaf;
        PageKind kind;
        Status st = ReadPage(cursor.leaf, &page, &kind);
        if (st.Is(Cause::Io)) return st;
        if (st.ok() && kind == PageKind::Leaf) {
            for (uint16_t i = 0; i < page.Count(); ++i) {
                if (page.Recno(i, es) == cursor.recno &&
                    Compare(cursor.key.data(), page.Key(i, es), header_.keyLength) == 0) {
                    // The branches are read only if the step leaves the leaf; the
                    // levels of the last step are reused as they stand.
                    d.levels.resize(cursor.path.size());
                    for (size_t l = 0; l < cursor.path.size(); ++l) {
                        d.levels[l].page.number = cursor.path[l].page;
                        d.levels[l].index = cursor.path[l].index;
                        d.levels[l].loaded = false;
                        d.levels[l].dirty = false;
                    }
                    d.pos = i;
                    return Status::Ok();
                }
            }
        }
    }
    SeekOutcome where;
    Status st = Locate(d, cursor.key.data(), KeyBytes(), cursor.recno, &where);
    if (st != Status::Ok()) return st;
    if (where != SeekOutcome::Found) {
        *lost = true;
        return Status::NotFound();
    }
    return Status::Ok();
}

Status Tree::Skip(Cursor& cursor, int32_t n, SkipOutcome* out, bool* cursorLost)
{
    if (cursorLost) *cursorLost = false;
    Status st = ReadHeader();
    if (st != Status::Ok()) return st;
    // The walk's descent is kept from step to step, so that a step allocates nothing.
    Descent& d = walk_;
    d.pos = 0;
    int64_t remaining = n;
    if (cursor.recno == 0) {
        d.levels.clear();
        // No current key: the first move lands on the first or the last key.
        bool empty = false;
        if ((st = DescendEdge(d, header_.root, n < 0, nullptr)) != Status::Ok()) return st;
        if ((st = EdgeNonEmpty(d, n < 0, &empty)) != Status::Ok()) return st;
        if (empty) return Status::NotFound();
        remaining += (n > 0) ? -1 : (n < 0 ? 1 : 0);
    } else {
        bool lost = false;
        st = Restore(cursor, d, &lost);
        if (st.Is(Cause::NotFound) && lost) {
            // An index emptied since is "no keys", not a lost position.
            Cursor probe;
            if (Top(probe) == Status::NotFound()) return Status::NotFound();
            if (cursorLost) *cursorLost = true;
            return Status::NotFound();
        }
        if (st != Status::Ok()) return st;
    }
    if (remaining == 0) {
        Save(d, cursor);
        *out = SkipOutcome::Moved;
        return Status::Ok();
    }
    int64_t target = int64_t(d.pos) + remaining;
    for (int restarts = 0;;) {
        bool edge = false;
        while (target >= d.leaf.Count() || target < 0) {
            if (target >= 0) {
                target -= d.leaf.Count();
                st = NextLeaf(d, &edge);
            } else {
                st = PrevLeaf(d, &edge);
                if (st.ok() && !edge) target += d.leaf.Count();
            }
            if (st != Status::Ok() || edge) break;
        }
        if (st.Is(Cause::Stale) && restarts++ < 1) {
            // The remembered path went stale under another writer: search the entry
            // again from the root and retry the move from it once.
            bool lost = false;
            Descent fresh;
            st = Restore(Cursor{{}, 0, cursor.recno, cursor.key}, fresh, &lost);
            if (st != Status::Ok()) {
                if (cursorLost) *cursorLost = lost;
                return st;
            }
            d = fresh;
            target = int64_t(d.pos) + remaining;
            continue;
        }
        if (st != Status::Ok()) return st;
        if (edge) {
            bool forward = target >= 0;
            st = forward ? Bottom(cursor) : Top(cursor);
            if (st != Status::Ok()) return st;
            *out = forward ? SkipOutcome::AtBottom : SkipOutcome::AtTop;
            return Status::Ok();
        }
        break;
    }
    d.pos = uint16_t(target);
    Save(d, cursor);
    *out = SkipOutcome::Moved;
    return Status::Ok();
}

}  // namespace tk::ndx
