// Header and page transfers of the .NDX engine.  Every read is checked against the
// layout before the engine looks at it, and every write must transfer the whole page.
#include <algorithm>

#include "ndx/ndx_tree.h"

namespace tk::ndx {
namespace {
constexpr size_t kCachedPages = 2048;  // 1 MiB of pages per exclusively used index
}

void Tree::UseCache()
{
    pages_.UseCache(kCachedPages);
}

void Tree::Forget()
{
    pages_.Clear();
    fileHeader_.reset();
}

Status Tree::ReadHeader()
{
    if (fileHeader_) {
        header_ = *fileHeader_;
        readBudget_ = uint64_t(header_.nextPage) * 4 + 64;
        allocated_ = 0;
        grownLimit_ = 0;
        return Status::Ok();
    }
    uint8_t page[kPageSize];
    int64_t n = os::ReadAt(file_, page, kPageSize, 0);
    if (n < 0) return Status::Io();
    if (n != kPageSize) return Status::Corrupt();
    Header h;
    Status st = DecodeHeader(std::span<const uint8_t, kPageSize>(page, kPageSize), &h);
    if (st != Status::Ok()) return st;
    if (kind_ == KeyKind::Numeric && h.keyLength != kNumericKeyLength) return Status::Corrupt();
    header_ = std::move(h);
    if (pages_.caching()) fileHeader_ = header_;
    readBudget_ = uint64_t(header_.nextPage) * 4 + 64;
    allocated_ = 0;
    grownLimit_ = 0;
    return Status::Ok();
}

// Another process may append pages between our header read and a page read, and the
// pages it then points to are real.  So a page number beyond the header's count is
// measured against the file's size before it counts as corrupt.
bool Tree::RefreshPageLimit()
{
    const int64_t size = os::FileSize(file_);
    if (size < 0) return false;
    const uint64_t pages = std::min<uint64_t>(uint64_t(size) / kPageSize, UINT32_MAX);
    if (pages <= PageLimit()) return false;
    grownLimit_ = uint32_t(pages);
    return true;
}

Status Tree::WriteHeader()
{
    uint8_t page[kPageSize];
    EncodeHeader(header_, std::span<uint8_t, kPageSize>(page, kPageSize));
    if (os::WriteAt(file_, page, kPageSize, 0) != kPageSize) {
        fileHeader_.reset();
        return Status::Io();
    }
    if (pages_.caching()) fileHeader_ = header_;
    return Status::Ok();
}

Status Tree::ReadPage(uint32_t number, Page* page, PageKind* kind)
{
    if (number == 0 || (number >= PageLimit() && (!RefreshPageLimit() || number >= PageLimit())))
        return Status::Corrupt();
    if (readBudget_ == 0) return Status::Corrupt();
    --readBudget_;
    bool held = false;
    const int64_t n = pages_.Read(number, page->bytes, &held);
    if (n < 0) return Status::Io();
    if (n != kPageSize) return Status::Corrupt();
    page->number = number;
    Status st = CheckPage(*page, header_, PageLimit(), kind);
    if (st.Is(Cause::Corrupt) && RefreshPageLimit())
        st = CheckPage(*page, header_, PageLimit(), kind);
    if (st.ok() && !held) pages_.Keep(number, page->bytes);
    return st;
}

Status Tree::WritePage(const Page& page)
{
    if (page.number == 0) return Status::Corrupt();
    return pages_.Write(page.number, page.bytes) ? Status::Ok() : Status::Io();
}

// New pages go at the end of the file.  A header that counts fewer pages than the
// file holds is not trusted, so a stale count can never make a split overwrite a live
// page; one that counts more than the file holds is corrupt, and nothing is written
// far beyond the file's end on its word.
Status Tree::AllocatePage(uint32_t* number)
{
    int64_t size = os::FileSize(file_);
    if (size < 0) return Status::Io();
    uint64_t pages = (uint64_t(size) + kPageSize - 1) / kPageSize;
    if (header_.nextPage > pages + allocated_) return Status::Corrupt();
    uint64_t n = std::max<uint64_t>(header_.nextPage, pages);
    if (n >= UINT32_MAX) return Status::Io();
    *number = uint32_t(n);
    header_.nextPage = uint32_t(n + 1);
    ++allocated_;
    return Status::Ok();
}

uint32_t Tree::ChildAt(const Page& page, uint16_t index, uint16_t es)
{
    return index >= page.Count() ? page.RightMost(es) : page.Child(index, es);
}

}  // namespace tk::ndx
