// The position of an index between calls and the outcomes of its moves and searches,
// one set for the trees of both index kinds.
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
