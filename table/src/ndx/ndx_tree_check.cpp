// A full structural check of an .NDX tree: every reachable page read once, keys in
// order inside pages, every subtree within its separators, no page reached twice.
#include <cstring>
#include <unordered_set>

#include "ndx/ndx_tree.h"

namespace tk::ndx {

// Walks the whole tree from the root with an explicit stack of frames, each carrying a page
// number, its depth and the key range set by the separators above it. A popped page is tested
// against its range, then its children are pushed with narrower ones. The first violation ends the
// walk, and the statistics reach the caller only after a full pass.
Status Tree::Check(TreeStats* stats)
{
    Status st = ReadHeader();
    if (st != Status::Ok()) return st;
    const uint16_t es = header_.entrySize;
    const size_t kb = KeyBytes();
    using Key = std::vector<uint8_t>;
    struct Frame {
        uint32_t page;
        uint32_t depth;
        bool hasLow;
        Key low;  // every key of the subtree is >= low
        bool hasHigh;
        Key high;  // ... and <= high
    };
    std::vector<Frame> stack{Frame{header_.root, 1, false, {}, false, {}}};
    std::unordered_set<uint32_t> seen;
    TreeStats s;
    while (!stack.empty()) {
        Frame f = std::move(stack.back());
        stack.pop_back();
        // Failing on a repeat also ends the walk when child pointers form a cycle.
        if (!seen.insert(f.page).second) return Status::Corrupt();
        Page page;
        PageKind kind;
        if ((st = ReadPage(f.page, &page, &kind)) != Status::Ok()) return st;
        ++s.pages;
        // Leaves may differ in depth, since RemoveAt hooks a branch's only child into the level
        // above.
        s.depth = std::max(s.depth, f.depth);
        const uint16_t count = page.Count();
        // Both bounds are inclusive because equal keys may run over several leaves.
        auto within = [&](const uint8_t* k) {
            if (f.hasLow && Compare(k, f.low.data(), kb) < 0) return false;
            if (f.hasHigh && Compare(k, f.high.data(), kb) > 0) return false;
            return true;
        };
        // Separators pass this test before they become bounds, so no child's range exceeds its
        // parent's.
        for (uint16_t i = 0; i < count; ++i) {
            if (!within(page.Key(i, es))) return Status::Corrupt();
            if (i > 0 && Compare(page.Key(i - 1, es), page.Key(i, es), kb) > 0)
                return Status::Corrupt();
        }
        if (kind == PageKind::Leaf) {
            s.keys += count;
            continue;
        }
        if (kind == PageKind::Empty) {
            if (f.depth != 1) return Status::Corrupt();  // only an empty root is allowed
            continue;
        }
        // With separators 10 and 20, child 0 is held to at most 10 and child 1 to 10 through 20.
        for (uint16_t i = 0; i < count; ++i) {
            Frame c{page.Child(i, es),
                    f.depth + 1,
                    f.hasLow,
                    f.low,
                    true,
                    Key(page.Key(i, es), page.Key(i, es) + kb)};
            if (i > 0) {
                c.hasLow = true;
                c.low.assign(page.Key(i - 1, es), page.Key(i - 1, es) + kb);
            }
            stack.push_back(std::move(c));
        }
        // Without a separator of its own, this child keeps the page's upper bound and starts at
        // the last separator, 20 above.
        if (uint32_t right = page.RightMost(es)) {
            Frame c{right, f.depth + 1, f.hasLow, f.low, f.hasHigh, f.high};
            if (count > 0) {
                c.hasLow = true;
                c.low.assign(page.Key(count - 1, es), page.Key(count - 1, es) + kb);
            }
            stack.push_back(std::move(c));
        }
    }
    if (stats) *stats = s;
    return Status::Ok();
}

}  // namespace tk::ndx
