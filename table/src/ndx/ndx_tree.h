// The B-tree engine of .NDX files over raw keys and record numbers.
//
// In the shared modes nothing is cached between calls: every operation re-reads the
// header, reads the pages it needs and writes each page it changes at once, so
// another process sharing the file sees the changes with its next descent.  Over a
// table open exclusively (UseCache) the header and pages as last read or written are
// kept instead; writes still go to the file at once.  Pages read from the file are
// checked before use (ndx_layout.h), and a descent that meets a page twice is refused,
// so a corrupt file gives Status::Corrupt() instead of a wild access or a hang.
//
// Keys are handed in in their stored form: `keyLength` bytes for character indexes,
// an 8-byte double for numeric ones.  Searches may use a shorter character key (a
// prefix search).  Entries of equal keys keep the order in which they were inserted.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "index/page_cache.h"
#include "index/tree_cursor.h"
#include "ndx/ndx_key.h"
#include "ndx/ndx_layout.h"
#include "os/os.h"

namespace tk::ndx {

using index::PathStep;
using index::SeekOutcome;
using index::SkipOutcome;
using Cursor = index::TreeCursor;

// Statistics of a full check of the tree (tests and tools).
struct TreeStats {
    uint64_t keys = 0;
    uint32_t depth = 0;  // pages on the longest root-to-leaf path
    uint32_t pages = 0;  // key pages reachable from the root
};

class Tree {
public:
    Tree(os::FileHandle file, KeyKind kind) : file_(file), pages_(file, kPageSize), kind_(kind) {}

    // The operations of every index tree (index/tree_cursor.h).  Searches of numeric
    // keys compare whole doubles; `length` counts for character keys only.
    Status Top(Cursor& cursor);
    Status Bottom(Cursor& cursor);
    Status Find(Cursor& cursor, const uint8_t* key, size_t length, uint32_t recno,
                SeekOutcome* outcome, uint32_t* found);
    Status Skip(Cursor& cursor, int32_t n, SkipOutcome* out, bool* lost = nullptr);
    Status Insert(Cursor& cursor, const uint8_t* key, uint32_t recno);
    Status Remove(Cursor& cursor, const uint8_t* key, uint32_t recno);
    // A key that does not change keeps its entry in place (a missing one is put back).
    Status Update(Cursor& cursor, uint32_t recno, const uint8_t* oldKey, const uint8_t* newKey);

    // The header is read again at every operation, or kept (UseCache: only for a file
    // no other handle can change) until Forget.
    void UseCache();
    void Forget();
    Status ReadHeader();
    const Header& header() const { return header_; }
    KeyKind kind() const { return kind_; }

    // Walks every reachable page and checks the order of keys and separators.
    Status Check(TreeStats* stats);

private:
    struct Level {
        Page page;
        uint16_t index = 0;
        bool loaded = false;  // read in this call (a remembered path is read lazily)
        bool dirty = false;   // changed in memory, still to be written
    };
    struct Descent {
        std::vector<Level> levels;  // branches, root first
        Page leaf;
        uint16_t pos = 0;
    };

    size_t KeyBytes() const
    {
        return kind_ == KeyKind::Numeric ? kNumericKeyLength : header_.keyLength;
    }
    int Compare(const uint8_t* search, const uint8_t* stored, size_t length) const
    {
        return CompareKeys(kind_, search, stored, length);
    }

    Status ReadPage(uint32_t number, Page* page, PageKind* kind);
    uint32_t PageLimit() const { return std::max(header_.nextPage, grownLimit_); }
    bool RefreshPageLimit();
    Status WritePage(const Page& page);
    Status WriteHeader();
    Status AllocatePage(uint32_t* number);

    // Descents.
    static bool OnPath(const Descent& d, uint32_t number);
    Status PushBranch(Descent& d, const Page& page, uint16_t index);
    Status EnterLeaf(Descent& d, const Page& page);
    Status DescendEdge(Descent& d, uint32_t start, bool last, bool* empty);
    Status SiblingLeaf(Descent& d, bool forward, bool* atEdge);
    Status NextLeaf(Descent& d, bool* atEnd);
    Status PrevLeaf(Descent& d, bool* atStart);
    Status EnsureLoaded(Descent& d, size_t level, uint32_t below);
    Status Locate(Descent& d, const uint8_t* key, size_t cmpLength, uint32_t recno,
                  SeekOutcome* outcome);
    Status Restore(const Cursor& cursor, Descent& d, bool* lost);
    Status EdgeNonEmpty(Descent& d, bool last, bool* empty);
    Status Edge(Cursor& cursor, bool last);
    void Save(const Descent& d, Cursor& cursor) const;
    static uint32_t ChildAt(const Page& page, uint16_t index, uint16_t entrySize);

    // Changes.
    Status InsertInto(Descent& d, const uint8_t* key, uint32_t recno);
    Status SplitAndWrite(Descent& d, std::vector<uint8_t>& cells, uint32_t rightMost, size_t level,
                         bool leaf);
    Status SplitRoot(uint32_t self, const std::vector<uint8_t>& cells, size_t lowerCount,
                     uint32_t rightMost, const uint8_t* lowerMax);
    Status RemoveAt(Descent& d);
    Status FixSeparators(Descent& d, size_t level, const uint8_t* newMax);
    Status IsDuplicate(Descent& d, const uint8_t* key, uint32_t recno, bool* duplicate);

    os::FileHandle file_;
    index::PagedFile pages_;
    KeyKind kind_;
    Header header_;
    // Page reads left to the current operation.  A sound file needs each page about
    // once per operation; pointers that fan into each other (a corrupt file) could
    // otherwise make one walk take exponential time.
    uint64_t readBudget_ = 0;
    // Pages handed out by this operation and perhaps not yet written.
    uint64_t allocated_ = 0;
    // Pages the file was seen to hold beyond the header's count (another writer).
    uint32_t grownLimit_ = 0;
    // The descent of Skip, kept for its capacity.
    Descent walk_;
    // Exclusive use only: the header as the file holds it.
    std::optional<Header> fileHeader_;
};

}  // namespace tk::ndx
