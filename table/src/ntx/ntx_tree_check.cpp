// The full check of an .NTX tree (tests and tools).
#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "ntx/ntx_tree.h"

namespace tk::ntx {

Status Tree::Check(TreeStats* stats)
{
    TK_TRY(ReadHeader());
    *stats = TreeStats{};
    stats->minNonRootFill = header_.max;
    readBudget_ = ~uint64_t(0);  // the set of pages seen bounds the walk
    // Depth-first in key order; pages on the heap, since another program's tree may
    // be a chain thousands of pages deep.
    struct Frame {
        std::unique_ptr<Page> page;
        uint16_t position = 0;  // the child position to enter next
        bool entered = false;   // its subtree has been walked
    };
    std::vector<Frame> stack;
    std::set<uint32_t> seen;
    std::vector<uint8_t> previous(KeyLength());
    bool havePrevious = false;
    uint32_t leafDepth = 0;

    auto enter = [&](uint32_t offset) -> Status {
        if (!seen.insert(offset).second) return Status::Corrupt();  // a page twice
        Frame f;
        f.page = std::make_unique<Page>();
        TK_TRY(ReadPage(offset, f.page.get()));
        const Page& p = *f.page;
        ++stats->pages;
        bool anyChild = false, allChildren = true;
        for (size_t i = 0; i <= p.Count(); ++i) {
            anyChild = anyChild || p.Child(i) != 0;
            allChildren = allChildren && p.Child(i) != 0;
        }
        if (anyChild && !allChildren) stats->shaped = false;
        if (!stack.empty() && p.Count() < stats->minNonRootFill) stats->minNonRootFill = p.Count();
        const uint32_t depth = uint32_t(stack.size() + 1);
        stats->depth = std::max(stats->depth, depth);
        if (!anyChild) {
            if (leafDepth == 0) leafDepth = depth;
            if (leafDepth != depth) stats->leavesLevel = false;
        }
        stack.push_back(std::move(f));
        return Status::Ok();
    };

    TK_TRY(enter(header_.root));
    while (!stack.empty()) {
        Frame& f = stack.back();
        const Page& p = *f.page;
        if (f.position > p.Count()) {
            stack.pop_back();
            continue;
        }
        if (!f.entered) {
            f.entered = true;
            if (const uint32_t child = p.Child(f.position); child != 0) {
                TK_TRY(enter(child));
                continue;
            }
        }
        if (f.position < p.Count()) {
            const uint8_t* key = p.Key(f.position);
            if (havePrevious && std::memcmp(previous.data(), key, KeyLength()) > 0)
                return Status::Corrupt();
            std::memcpy(previous.data(), key, KeyLength());
            havePrevious = true;
            ++stats->keys;
        }
        ++f.position;
        f.entered = false;
    }
    if (stats->pages == 1) stats->minNonRootFill = 0;
    return Status::Ok();
}

}  // namespace tk::ntx
