// Reading an .NTX tree: the header and pages, the in-order steps, the lower-bound
// search and the moves.
#include <algorithm>
#include <cstring>

#include "ntx/ntx_tree.h"

namespace tk::ntx {

namespace {
// Positions in the tree are held as a descent: the pages from the root down to the current one,
// each with an index that is both the key stood on and the child entered. Each public move first
// calls ReadHeader, which refreshes the header, the file size and the read budget that ReadPage
// spends. It then builds a descent through Edge, Locate or Restore, steps it, and has Save reduce
// it to the page offsets, indexes, key and record number of a cursor. Restore turns a cursor back
// into a descent but reads only its last page; parents are read and verified when a step climbs to
// them.
constexpr size_t kCachedPages = 1024;  // 1 MiB of pages per exclusively used index
}

void Tree::UseCache()
{
    pages_.UseCache(kCachedPages);
}

// Pages, header and size go together, so that the next operation takes none of them from memory.
void Tree::Forget()
{
    pages_.Clear();
    kept_.reset();
    fileSize_ = 0;  // measured again at the next header read
}

void Tree::KeepHeader()
{
    if (pages_.caching()) kept_ = Kept{header_, fileSize_};
}

// The file's size is taken from the handle only when the header or a page points
// beyond what was seen before (another writer appended since).
Status Tree::ReadHeader()
{
    if (kept_) {
        header_ = kept_->header;
        fileSize_ = kept_->fileSize;
        // The budget is renewed for each operation even when the header comes from memory. A file
        // of 10 pages allows 2 * 10 + 64 = 84 page reads.
        readBudget_ = 2 * (fileSize_ / kPageSize) + 64;
        return Status::Ok();
    }
    uint8_t bytes[kHeaderBytes];
    const int64_t got = os::ReadAt(file_, bytes, sizeof bytes, 0);
    if (got < 0) return Status::Io();
    if (got != int64_t(sizeof bytes)) return Status::Corrupt();
    const std::span<const uint8_t, kHeaderBytes> span(bytes, sizeof bytes);
    // A size of 0 means not measured yet, so decoding against it is not tried.
    if (fileSize_ == 0 || !DecodeHeader(span, fileSize_, &header_).ok()) {
        const int64_t size = os::FileSize(file_);
        if (size < 0) return Status::Io();
        fileSize_ = uint64_t(size);
        TK_TRY(DecodeHeader(span, fileSize_, &header_));
    }
    KeepHeader();
    readBudget_ = 2 * (fileSize_ / kPageSize) + 64;
    return Status::Ok();
}

Status Tree::ReadPage(uint32_t offset, Page* page)
{
    // Every read counts, cached or not, so links that lead round in a damaged tree end in Corrupt
    // instead of an endless walk.
    if (readBudget_ == 0) return Status::Corrupt();
    --readBudget_;
    if (offset == 0 || offset % kPageSize != 0) return Status::Corrupt();
    bool held = false;
    const int64_t got = pages_.Read(offset / kPageSize, page->bytes, &held);
    if (got < 0) return Status::Io();
    if (got != int64_t(kPageSize)) return Status::Corrupt();
    page->offset = offset;
    Status st = CheckPage(*page, header_, fileSize_);
    if (!st.ok()) {
        // Another writer may have appended the pages this one points to.
        const int64_t size = os::FileSize(file_);
        if (size < 0) return Status::Io();
        // The file has not grown, so growth cannot explain the failed check.
        if (uint64_t(size) == fileSize_) return Status::Corrupt();
        fileSize_ = uint64_t(size);
        st = CheckPage(*page, header_, fileSize_);
    }
    // Kept only after the check has passed, so a rejected page is read from the file again next
    // time.
    if (st.ok() && !held) pages_.Keep(offset / kPageSize, page->bytes);
    return st;
}

Status Tree::Push(Descent& d, uint32_t offset)
{
    // Only the pages on the current path are compared; a page shared by two branches is not
    // noticed here.
    for (const Level& l : d)
        if (l.page.offset == offset) return Status::Corrupt();  // a cycle
    Level level;
    TK_TRY(ReadPage(offset, &level.page));
    level.loaded = true;
    d.push_back(level);
    return Status::Ok();
}

Status Tree::EnsureLoaded(Descent& d, size_t level, uint32_t below)
{
    Level& l = d[level];
    if (l.loaded) return Status::Ok();
    TK_TRY(ReadPage(l.page.offset, &l.page));
    l.loaded = true;
    // The index is tested first, because a page has children only at 0 to Count(). The child there
    // must still be the page climbed from. After Stale the descent has to be rebuilt, since this
    // level already counts as loaded.
    if (l.index > l.page.Count() || l.page.Child(l.index) != below) return Status::Stale();
    return Status::Ok();
}

// Enters the subtree at child `position` of the last page and goes to its first item;
// when that subtree is empty, to the first item after it.
Status Tree::EnterForward(Descent& d, uint16_t position, Step* step)
{
    // Child k holds the items just before key k. In a page of 3 keys, Next from key 1 enters child
    // 2 and runs down its left side; if there is no child 2, key 2 is the next item.
    uint16_t k = position;
    for (;;) {
        Level& l = d.back();
        l.index = k;
        const uint32_t child = l.page.Child(k);
        if (child == 0) break;
        TK_TRY(Push(d, child));
        k = 0;
    }
    for (;;) {
        const Level& l = d.back();
        // After a climb the parent's index is still the child that was left, so the key of the
        // same index comes next. An index equal to Count() means the page is used up and the climb
        // goes on.
        if (l.index < l.page.Count()) {
            *step = Step::On;
            return Status::Ok();
        }
        const uint32_t from = l.page.offset;
        d.pop_back();
        if (d.empty()) {
            *step = Step::Edge;
            return Status::Ok();
        }
        TK_TRY(EnsureLoaded(d, d.size() - 1, from));
    }
}

// Enters the subtree at child `position` of the last page and goes to its last item;
// when that subtree is empty, to the last item before it.
Status Tree::EnterBackward(Descent& d, uint16_t position, Step* step)
{
    uint16_t k = position;
    for (;;) {
        Level& l = d.back();
        l.index = k;
        const uint32_t child = l.page.Child(k);
        if (child == 0) break;
        TK_TRY(Push(d, child));
        // The position after the last key, so that the rightmost child is entered first.
        k = d.back().page.Count();
    }
    for (;;) {
        Level& l = d.back();
        // The item before child k is key k - 1; at index 0 nothing precedes it in this page.
        if (l.index > 0) {
            --l.index;
            *step = Step::On;
            return Status::Ok();
        }
        const uint32_t from = l.page.offset;
        d.pop_back();
        if (d.empty()) {
            *step = Step::Edge;
            return Status::Ok();
        }
        TK_TRY(EnsureLoaded(d, d.size() - 1, from));
    }
}

Status Tree::Next(Descent& d, Step* step)
{
    return EnterForward(d, uint16_t(d.back().index + 1), step);
}

Status Tree::Prev(Descent& d, Step* step)
{
    // The child at the current index lies just before the current key, so the index is passed
    // unchanged.
    return EnterBackward(d, d.back().index, step);
}

Status Tree::Edge(Descent& d, bool last, Step* step)
{
    d.clear();
    TK_TRY(Push(d, header_.root));
    return last ? EnterBackward(d, d.back().page.Count(), step) : EnterForward(d, 0, step);
}

// Finds the first item whose leading `length` bytes are not below `key`. With *past set, the
// descent is left on no item.
Status Tree::LowerBound(Descent& d, const uint8_t* key, size_t length, bool* past)
{
    d.clear();
    TK_TRY(Push(d, header_.root));
    constexpr size_t kNone = ~size_t(0);
    size_t candidate = kNone;
    for (;;) {
        Level& l = d.back();
        uint16_t lo = 0, hi = l.page.Count();
        while (lo < hi) {
            const uint16_t mid = uint16_t((lo + hi) / 2);
            if (std::memcmp(l.page.Key(mid), key, length) < 0)
                lo = uint16_t(mid + 1);
            else
                hi = mid;
        }
        l.index = lo;
        // A key found deeper precedes those found above, so the deepest hit wins. With root keys D
        // and M, a search for F notes M and enters child 1; if that holds E and H, H replaces M,
        // but if it holds only E, M stays and the descent is cut back to the root.
        if (lo < l.page.Count()) candidate = d.size() - 1;
        const uint32_t child = l.page.Child(lo);
        // The search goes down even after an equal key, since equal keys may also lie in the child
        // before it.
        if (child == 0) break;
        TK_TRY(Push(d, child));
    }
    *past = candidate == kNone;
    if (!*past) d.resize(candidate + 1);
    return Status::Ok();
}

Status Tree::Locate(Descent& d, const uint8_t* key, size_t length, uint32_t recno,
                    SeekOutcome* outcome, uint32_t* found)
{
    length = std::min<size_t>(length, KeyLength());
    bool past = false;
    TK_TRY(LowerBound(d, key, length, &past));
    for (Step step = past ? Step::Edge : Step::On;;) {
        if (step == Step::Edge) {
            *outcome = SeekOutcome::PastEnd;
            *found = 0;
            return Status::Ok();
        }
        const Level& l = d.back();
        const uint32_t r = l.page.Recno(l.index);
        if (std::memcmp(l.page.Key(l.index), key, length) != 0) {
            *outcome = SeekOutcome::NextGreater;
            *found = r;
            return Status::Ok();
        }
        // Record number 0 accepts the first match. Any other walks the run of equal keys until
        // that record turns up; if the run ends first, the outcome is NextGreater or PastEnd.
        if (recno == 0 || r == recno) {
            *outcome = length == KeyLength() ? SeekOutcome::Found : SeekOutcome::FoundShorter;
            *found = r;
            return Status::Ok();
        }
        TK_TRY(Next(d, &step));
    }
}

// The descent must stand on an item: it may be neither empty nor past the last key of its last
// page.
void Tree::Save(const Descent& d, Cursor& cursor) const
{
    cursor.path.clear();
    for (const Level& l : d) cursor.path.push_back({l.page.offset, l.index});
    const Level& l = d.back();
    cursor.recno = l.page.Recno(l.index);
    std::memcpy(cursor.key.data(), l.page.Key(l.index), KeyLength());
}

Status Tree::Restore(const Cursor& cursor, Descent& d, bool* lost)
{
    *lost = false;
    // The quick way: if the saved place still holds the same key and record, no search is needed.
    if (!cursor.path.empty() && cursor.path.front().page == header_.root) {
        const PathStep& last = cursor.path.back();
        Page page;
        const Status read = ReadPage(last.page, &page);
        // Only an I/O failure ends here; a page that fails its check may just have changed, so the
        // item is searched for.
        if (read.Is(Cause::Io)) return read;
        if (read.ok() && last.index < page.Count() && page.Recno(last.index) == cursor.recno &&
            std::memcmp(page.Key(last.index), cursor.key.data(), KeyLength()) == 0) {
            d.clear();
            for (const PathStep& s : cursor.path) {
                Level l;
                // Offset and index only; EnsureLoaded reads the page if a step climbs this far.
                l.page.offset = s.page;
                l.index = s.index;
                d.push_back(l);
            }
            d.back().page = page;
            d.back().loaded = true;
            return Status::Ok();
        }
    }
    SeekOutcome outcome;
    uint32_t found = 0;
    TK_TRY(Locate(d, cursor.key.data(), KeyLength(), cursor.recno, &outcome, &found));
    // Key and record number must both match, so an item whose key has changed counts as lost.
    if (outcome != SeekOutcome::Found) {
        *lost = true;
        return Status::NotFound();
    }
    return Status::Ok();
}

Status Tree::EdgeCursor(Cursor& cursor, bool last)
{
    TK_TRY(ReadHeader());
    Descent d;
    Step step;
    TK_TRY(Edge(d, last, &step));
    if (step == Step::Edge) {
        cursor.Reset();
        return Status::NotFound();
    }
    Save(d, cursor);
    return Status::Ok();
}

Status Tree::Top(Cursor& cursor)
{
    return EdgeCursor(cursor, false);
}

Status Tree::Bottom(Cursor& cursor)
{
    return EdgeCursor(cursor, true);
}

Status Tree::Skip(Cursor& cursor, int32_t n, SkipOutcome* out, bool* lost)
{
    if (lost) *lost = false;
    TK_TRY(ReadHeader());
    Descent d;
    int64_t remaining = n;
    Step step = Step::On;
    if (cursor.recno == 0) {
        TK_TRY(Edge(d, n < 0, &step));
        if (step == Step::Edge) return Status::NotFound();
        // Landing on the first or last item uses up one step: a skip of 3 from no position ends on
        // the third item, a skip of -1 on the last. A skip of 0 lands on the first.
        remaining += n > 0 ? -1 : (n < 0 ? 1 : 0);
    } else {
        bool gone = false;
        const Status restored = Restore(cursor, d, &gone);
        if (!restored.ok()) {
            if (gone && lost) *lost = true;
            return restored;
        }
    }
    // Stale parents (another writer changed the tree since the cursor was saved) send
    // the walk back to the item, found anew from the root.
    for (int retries = 0; remaining != 0;) {
        const Status moved = remaining > 0 ? Next(d, &step) : Prev(d, &step);
        // Three retries serve the whole skip, not each step; `remaining` is untouched by a failed
        // step.
        if (moved.Is(Cause::Stale) && retries++ < 3) {
            // With the path left in place, Restore could take the quick way and bring back the
            // same stale parents.
            cursor.path.clear();  // found anew, every level read
            bool gone = false;
            const Status restored = Restore(cursor, d, &gone);
            if (!restored.ok()) {
                if (gone && lost) *lost = true;
                return restored;
            }
            continue;
        }
        TK_TRY(moved);
        if (step == Step::Edge) {
            // Stepping off the end emptied the descent, so it is built again on the last or first
            // item, where the cursor stays.
            TK_TRY(Edge(d, remaining > 0, &step));
            if (step == Step::Edge) return Status::NotFound();
            Save(d, cursor);
            *out = remaining > 0 ? SkipOutcome::AtBottom : SkipOutcome::AtTop;
            return Status::Ok();
        }
        remaining += remaining > 0 ? -1 : 1;
        // The cursor follows each step, so that a retry starts from the item reached.
        Save(d, cursor);
    }
    // Needed for a skip of 0 and for one used up by the landing, where the loop never runs.
    Save(d, cursor);
    *out = SkipOutcome::Moved;
    return Status::Ok();
}

Status Tree::Find(Cursor& cursor, const uint8_t* key, size_t length, uint32_t recno,
                  SeekOutcome* outcome, uint32_t* found)
{
    TK_TRY(ReadHeader());
    Descent d;
    TK_TRY(Locate(d, key, length, recno, outcome, found));
    if (*outcome != SeekOutcome::PastEnd) {
        Save(d, cursor);
        return Status::Ok();
    }
    // Past the end the cursor goes to the last item, while the outcome stays PastEnd and *found
    // stays 0.
    Step step;
    TK_TRY(Edge(d, true, &step));
    if (step == Step::Edge)
        cursor.Reset();
    else
        Save(d, cursor);
    return Status::Ok();
}

}  // namespace tk::ntx
