// The position of an index between calls and the outcomes of its moves and searches,
// one set for the trees of both index kinds.
//
// Every index tree offers the same operations on a TreeCursor, keys in stored form:
//   Top, Bottom   the first or last entry; NotFound when the index holds none.
//   Skip(n)       moves n entries (without a position the first step lands on the first
//                 or last entry).  NotFound when the index is empty, or (with *lost)
//                 when the entry the cursor stood on is gone.
//   Find          the first entry whose key is at least `key` over `length` bytes (a
//                 prefix of a character key, at most the key length) and, when recno is
//                 not 0, the entry of that record among the equal keys.  *found is its
//                 record, or 0 past the last key (the cursor then stands on the last
//                 entry, if any).
//   Insert        after every equal key; Duplicate when this key and record are there
//                 already.  The cursor stands on the new entry.
//   Remove        NotFound when the entry is not there.
//   Update        Remove then Insert; when the old entry is missing the new one is still
//                 inserted and NotFound is reported.
//   UseCache, Forget, ReadHeader: the header and pages kept for an exclusive table,
//                 dropped, read again.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tk::index {

// The longest stored key of any index kind.
inline constexpr size_t kMaxTreeKeyLength = 256;

// One step on the way from the root: the page and the position taken in it (a
// child, or for the page of the current key the key's position, as the tree says).
struct PathStep {
    uint32_t page = 0;
    uint16_t index = 0;
};

// Where an index stands: the path from the root, the page of the current key (where
// the tree keeps keys in leaves only), its record and a copy of the key, so that a
// move finds it again when the pages changed meanwhile.
struct TreeCursor {
    std::vector<PathStep> path;                    // root first
    uint32_t leaf = 0;                             // page of the current key, 0 unknown
    uint32_t recno = 0;                            // record of the current key; 0 = none
    std::array<uint8_t, kMaxTreeKeyLength> key{};  // the current key
    void Reset()
    {
        path.clear();
        leaf = 0;
        recno = 0;
    }
};

// Results of a search, as the seeks report them (SeekStatus).
enum class SeekOutcome : int16_t { Found = 0, FoundShorter = 1, NextGreater = 2, PastEnd = 255 };
// Results of a skip (SkipStatus).
enum class SkipOutcome : int16_t { Moved = 0, AtTop = 1, AtBottom = 3 };

}  // namespace tk::index
