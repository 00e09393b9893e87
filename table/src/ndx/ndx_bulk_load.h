// Lays out a complete .NDX tree from entries that arrive in key order: full leaves
// from page 1 on, then each level of branches above them, written in one forward pass,
// and finally the header with the root and the page count.  Pages are numbered in the
// order they are finished, so they go out in large sequential writes.
#pragma once

#include <cstdint>
#include <vector>

#include "index/index_rebuild.h"
#include "ndx/ndx_layout.h"
#include "os/os.h"

namespace tk::ndx {

class BulkLoader final : public index::BulkTarget {
public:
    // `header` gives the key sizes and the expression; its root and next page are
    // replaced by Finish.  The file's pages from 1 on are overwritten.
    BulkLoader(os::FileHandle file, const Header& header);
    BulkLoader(const BulkLoader&) = delete;
    BulkLoader& operator=(const BulkLoader&) = delete;

    Status Begin(uint64_t) override { return Status::Ok(); }
    // Adds the next entry (record number and key of keyLength bytes), in key order.
    Status Add(uint32_t recno, const uint8_t* key) override;
    // Writes what is left, the upper levels and the header.  With no entries the file
    // becomes a header and an empty root (root 1, next page 2).
    Status Finish() override;

    const Header& header() const { return header_; }

private:
    struct Level {
        std::vector<uint8_t> cells;  // entries of the page being filled
        uint32_t written = 0;        // pages of this level written so far
    };
    Status WriteLevel(size_t level, uint32_t rightMost, uint32_t* number);
    Status FlushPages();
    Status Push(size_t level, uint32_t child, const uint8_t* maxKey);
    size_t Count(size_t level) const { return levels_[level].cells.size() / header_.entrySize; }

    os::FileHandle file_;
    Header header_;
    std::vector<Level> levels_;  // 0 = leaves
    uint32_t nextPage_ = 1;
    std::vector<uint8_t> pending_;  // finished pages not yet written, from pendingFirst_
    uint32_t pendingFirst_ = 1;
};

}  // namespace tk::ndx
