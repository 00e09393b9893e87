// Lays out a complete .NTX tree from items that arrive in key order, bottom-up and
// balanced: every leaf at one depth, pages full but for the last two of each level,
// which share their items so that neither holds fewer than half of max.  Each level's
// page sizes follow from the count of items, known before the first arrives.  Pages
// are written in the order a walk finishes them, front to back, the root last.
#pragma once

#include <cstdint>
#include <vector>

#include "index/index_rebuild.h"
#include "ntx/ntx_layout.h"
#include "os/os.h"

namespace tk::ntx {

class BulkWriter final : public index::BulkTarget {
public:
    // `shape` gives the key length, item size, max and expression; its root and page
    // count are replaced by Finish.  The file's pages from offset 1024 on are written.
    BulkWriter(os::FileHandle file, const Header& shape) : file_(file), header_(shape) {}
    BulkWriter(const BulkWriter&) = delete;
    BulkWriter& operator=(const BulkWriter&) = delete;

    Status Begin(uint64_t keys) override;
    Status Add(uint32_t recno, const uint8_t* key) override;
    // Writes the header.  Io when fewer items came than Begin was told.
    Status Finish() override;

private:
    struct Level {
        uint64_t items = 0;  // the items its pages hold together
        uint64_t pages = 0;
        uint64_t done = 0;  // pages begun so far
        // The page being filled: its size, items and (above the leaves) children.
        uint16_t size = 0;
        std::vector<uint8_t> filled;
        std::vector<uint32_t> children;
    };
    uint16_t NextSize(Level& l) const;
    // Begins a page on `level` and on every level below it, down to a leaf.
    Status Open(size_t level);
    // Writes the finished page of `level` and hands it to the level above.
    Status Complete(size_t level);

    os::FileHandle file_;
    Header header_;
    std::vector<Level> levels_;  // leaves first
    size_t target_ = 0;          // the level the next item goes to
    bool rootWritten_ = false;
    Page page_;
    uint64_t next_ = kPageSize;
};

}  // namespace tk::ntx
