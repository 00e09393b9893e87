// The B-tree engine of .NTX files over stored keys and record numbers.
//
// Every page holds items of {left child, record number, key} and a right-most child;
// the in-order sequence of a page is each item's left subtree, then the item, then
// the right-most subtree.  The engine reads any tree of that shape (other programs'
// trees may leave children empty or leaves at several depths) and keeps the trees it
// changes balanced: a split promotes the median, a new root grows only at the top, a
// delete borrows from or merges with a sibling so that no page but the root falls
// below half full, and an emptied root with one child gives way to that child.
//
// In the shared modes nothing is cached between calls: every operation re-reads the
// header, reads the pages it visits (each checked against the layout and the file's
// size) and writes each page it changes at once.  Over a table open exclusively
// (UseCache) the header and pages as last read or written are kept instead; writes
// still go to the file at once.  A descent that meets a page twice, or reads more
// pages than a sound tree of the file's size could make it read, is refused as
// corrupt, so a damaged file gives a failure, never a wild access or a hang.
//
// Keys are handed in in stored form (keyLength bytes) and compared as unsigned bytes;
// searches may use fewer bytes (a prefix).  Equal keys keep their insertion order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "index/page_cache.h"
#include "index/tree_cursor.h"
#include "ntx/ntx_layout.h"
#include "os/os.h"

namespace tk::ntx {

using index::PathStep;
using index::SeekOutcome;
using index::SkipOutcome;
using Cursor = index::TreeCursor;

// What a full check of the tree saw (tests and tools).
struct TreeStats {
    uint64_t keys = 0;
    uint32_t pages = 0;
    uint32_t depth = 0;           // pages on the longest root-to-leaf path
    bool leavesLevel = true;      // every leaf at one depth
    bool shaped = true;           // every inner page has a child in each position
    uint16_t minNonRootFill = 0;  // fewest items in a page other than the root
};

class Tree {
public:
    explicit Tree(os::FileHandle file) : file_(file), pages_(file, kPageSize) {}

    // Reads and checks the header (the file's size from the handle where the header
    // or a page points beyond what was seen), or takes the one kept since UseCache
    // (only for a file no other handle can change) until Forget.
    Status ReadHeader();
    const Header& header() const { return header_; }
    void UseCache();
    void Forget();

    // The operations of every index tree (index/tree_cursor.h), keys compared as
    // unsigned bytes.  After a split the cursor keeps only the new entry's key, by
    // which the next move finds it; Remove leaves the cursor without a position.
    Status Insert(Cursor& cursor, const uint8_t* key, uint32_t recno);
    Status Remove(Cursor& cursor, const uint8_t* key, uint32_t recno);
    Status Update(Cursor& cursor, uint32_t recno, const uint8_t* oldKey, const uint8_t* newKey);
    Status Top(Cursor& cursor);
    Status Bottom(Cursor& cursor);
    Status Skip(Cursor& cursor, int32_t n, SkipOutcome* out, bool* lost = nullptr);
    Status Find(Cursor& cursor, const uint8_t* key, size_t length, uint32_t recno,
                SeekOutcome* outcome, uint32_t* found);

    // Walks every page reachable from the root: key order, shape, no page twice.
    Status Check(TreeStats* stats);

private:
    struct Level {
        Page page;
        uint16_t index = 0;
        bool loaded = false;  // a remembered path is read again only where it is climbed
    };
    using Descent = std::vector<Level>;  // root first

    enum class Step { On, Edge };  // on an item, or past the first / last one

    uint16_t KeyLength() const { return header_.keyLength; }
    uint16_t MinFill() const { return uint16_t(header_.max / 2); }

    Status ReadPage(uint32_t offset, Page* page);
    Status WritePage(const Page& page);
    Status WriteHeader();
    Status Flush();
    template <class Change>
    Status Changing(Change change);
    Status InsertEntry(Cursor& cursor, const uint8_t* key, uint32_t recno);
    Status RemoveEntry(Cursor& cursor, const uint8_t* key, uint32_t recno);
    Status AppendPage(uint32_t* offset);
    Status Push(Descent& d, uint32_t offset);
    Status EnsureLoaded(Descent& d, size_t level, uint32_t below);

    Status EnterForward(Descent& d, uint16_t position, Step* step);
    Status EnterBackward(Descent& d, uint16_t position, Step* step);
    Status Next(Descent& d, Step* step);
    Status Prev(Descent& d, Step* step);
    Status Edge(Descent& d, bool last, Step* step);
    Status EdgeCursor(Cursor& cursor, bool last);
    Status LowerBound(Descent& d, const uint8_t* key, size_t length, bool* past);
    Status Locate(Descent& d, const uint8_t* key, size_t length, uint32_t recno,
                  SeekOutcome* outcome, uint32_t* found);
    Status Restore(const Cursor& cursor, Descent& d, bool* lost);
    void Save(const Descent& d, Cursor& cursor) const;

    Status InsertAt(Descent& d, size_t level, const uint8_t* item, uint32_t rightChild,
                    Cursor& cursor);
    Status Rebalance(Descent& d, size_t level);
    Status CollapseRoot(const Page& root);

    // What the header and the file's size are while nothing but this tree changes them.
    struct Kept {
        Header header;
        uint64_t fileSize = 0;
    };
    void KeepHeader();

    os::FileHandle file_;
    index::PagedFile pages_;
    Header header_;
    uint64_t fileSize_ = 0;
    std::optional<Kept> kept_;  // exclusive use only
    // Page reads left to the current operation: a sound tree needs each page about
    // once per operation, while pointers that fan into each other (a corrupt file)
    // could otherwise make one walk take exponential time.
    uint64_t readBudget_ = 0;
    // What the change under way will write.
    std::vector<Page> pending_;
    bool headerPending_ = false;
};

}  // namespace tk::ntx
