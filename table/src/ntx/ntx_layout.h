// The .NTX file layout and the codecs of its header and pages.
//
// An .NTX file is a sequence of 1024-byte blocks; block 0 is the header, every other
// block a page.  A page is addressed by its byte offset (block number * 1024); offset 0
// means no page.  Numbers are little-endian.
//
// Header (block 0; only the first 287 bytes carry meaning, the rest is zero)
//   offset size  meaning
//        0    2  signature, 6
//        2    2  version, 1
//        4    4  root: offset of the root page
//        8    4  free-page list, 0 (never used)
//       12    2  item size = key length rounded up to a multiple of 4, plus 8
//       14    2  key length
//       16    2  decimals of a numeric key
//       18    2  max: the most items a page holds
//       20    2  half = max / 2 (informational)
//       22  256  key expression text, NUL-terminated
//      278    1  unique flag, 0
//      279    2  0
//      281    2  numeric flag: 1 for numeric and date keys, 0 for character keys
//      283    4  page count: blocks in the file, header included
//
// Page (1024 bytes)
//   offset            size                meaning
//        0               2                n: items in the page (0 .. max)
//        2               2 * (max + 1)    slot table: slot[i] is the offset inside the page
//                                         of the area of the i-th item in key order
//                                         (i < n); slot[n] is the area whose child field
//                                         is the right-most child; the rest are free
//        2 * (max + 2)   (max + 1) * S    the max + 1 item areas (S = item size)
//
// Item (S bytes): left child offset (4), record number (4), key (key length bytes).
// Keys stand in every page (a B-tree); the in-order sequence of a page is, for each
// item, its left subtree then the item, and finally the right-most subtree.
//
// The last area (area max) keeps its child field inside the page, but its key part
// runs past byte 1023 for most key lengths: it may serve as the right-most area or as a
// free area, never as an item's area.  An insertion that would put an item there swaps
// slot[n] with slot[n + 1] first.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "base/coding.h"
#include "base/status.h"

namespace tk::ntx {

inline constexpr uint32_t kPageSize = 1024;
inline constexpr size_t kHeaderBytes = 287;

// Header offsets, and the fields' little-endian widths.
inline constexpr size_t kHdrSignature = 0;   // u16
inline constexpr size_t kHdrVersion = 2;     // u16
inline constexpr size_t kHdrRoot = 4;        // u32, offset of the root page
inline constexpr size_t kHdrFreeList = 8;    // u32
inline constexpr size_t kHdrItemSize = 12;   // u16
inline constexpr size_t kHdrKeyLength = 14;  // u16
inline constexpr size_t kHdrDecimals = 16;   // u16
inline constexpr size_t kHdrMax = 18;        // u16, items per page
inline constexpr size_t kHdrHalf = 20;       // u16
inline constexpr size_t kHdrExpression = 22;
inline constexpr size_t kHdrExpressionSize = 256;  // NUL included
inline constexpr size_t kHdrUnique = 278;
inline constexpr size_t kHdrNumericFlag = 281;
inline constexpr size_t kHdrPageCount = 283;

inline constexpr uint16_t kSignature = 6;
inline constexpr uint16_t kVersion = 1;

// Page offsets.
inline constexpr size_t kPageCount = 0;
inline constexpr size_t kPageSlots = 2;

// Item offsets.
inline constexpr size_t kItemChild = 0;
inline constexpr size_t kItemRecno = 4;
inline constexpr size_t kItemKey = 8;
inline constexpr size_t kChildSize = 4;

inline constexpr uint16_t kMinKeyLength = 1;
inline constexpr uint16_t kMaxKeyLength = 255;
inline constexpr uint16_t kMinMax = 2;

inline constexpr uint16_t ItemSizeFor(uint16_t keyLength)
{
    return uint16_t(((keyLength + 3) & ~3) + 8);
}
// Where the item areas start: after the count and max + 1 slots.
inline constexpr size_t AreasStart(uint16_t max)
{
    return 2 * (size_t(max) + 2);
}
// The most items a page of new files holds: twice 504 / S, lowered until the areas,
// the slot table and the count fit with room to spare.
uint16_t MaxFor(uint16_t itemSize);

// The decoded header.
struct Header {
    uint16_t signature = kSignature;
    uint16_t version = kVersion;
    uint32_t root = kPageSize;
    uint32_t freeList = 0;
    uint16_t itemSize = 0;
    uint16_t keyLength = 0;
    uint16_t decimals = 0;
    uint16_t max = 0;
    uint16_t half = 0;
    std::string expression;
    uint8_t unique = 0;
    uint16_t numericFlag = 0;
    uint32_t pageCount = 2;

    // A header for a new index: root at 1024, two blocks.
    static Header ForNew(uint16_t keyLength, uint16_t decimals, bool numeric,
                         const std::string& expression);
};

// Checks the header bytes and decodes them: signature 6, the expression terminated
// inside its field, key length 1 .. 255, item size holding the key and a multiple of 4,
// max at least 2 with every area but the last wholly inside a page and the last one's
// child field inside, numeric flag 0 or 1, and the root a page inside a file of
// fileSize bytes.  The page count is taken as stored (the engine goes by the file size).
Status DecodeHeader(std::span<const uint8_t, kHeaderBytes> bytes, uint64_t fileSize, Header* out);
// Encodes the 287 header bytes; the expression must be shorter than kHdrExpressionSize
// (callers check; a longer one is cut).
void EncodeHeader(const Header& header, std::span<uint8_t, kHeaderBytes> bytes);

// A page in its stored form with accessors; changes are made in place.
class Page {
public:
    uint8_t bytes[kPageSize] = {};
    uint32_t offset = 0;  // where it lives in the file

    uint16_t Count() const { return coding::GetLe16(bytes + kPageCount); }
    void SetCount(uint16_t n) { coding::PutLe16(bytes + kPageCount, n); }
    uint16_t Slot(size_t i) const { return coding::GetLe16(bytes + kPageSlots + 2 * i); }
    void SetSlot(size_t i, uint16_t areaOffset)
    {
        coding::PutLe16(bytes + kPageSlots + 2 * i, areaOffset);
    }
    void SwapSlots(size_t i, size_t j)
    {
        uint16_t a = Slot(i);
        SetSlot(i, Slot(j));
        SetSlot(j, a);
    }
    uint8_t* Item(size_t i) { return bytes + Slot(i); }
    const uint8_t* Item(size_t i) const { return bytes + Slot(i); }
    uint32_t Child(size_t i) const { return coding::GetLe32(Item(i) + kItemChild); }
    void SetChild(size_t i, uint32_t child) { coding::PutLe32(Item(i) + kItemChild, child); }
    uint32_t Recno(size_t i) const { return coding::GetLe32(Item(i) + kItemRecno); }
    void SetRecno(size_t i, uint32_t recno) { coding::PutLe32(Item(i) + kItemRecno, recno); }
    const uint8_t* Key(size_t i) const { return Item(i) + kItemKey; }
    uint8_t* Key(size_t i) { return Item(i) + kItemKey; }
    uint32_t RightMost() const { return Child(Count()); }
    void SetRightMost(uint32_t child) { SetChild(Count(), child); }

    // Zeroes the page and writes a fresh slot table: slot[i] = areas start + i * S.
    void InitSlots(const Header& header);
    // Whether the area at slot i lies wholly inside the page.
    bool AreaInside(size_t i, uint16_t itemSize) const
    {
        return size_t(Slot(i)) + itemSize <= kPageSize;
    }
    // Makes the area at slot n one an item may take: when it runs past the page (the
    // last area), it changes places with slot n + 1.  n must be below max.
    void MakeItemAreaAt(size_t n, uint16_t itemSize)
    {
        if (!AreaInside(n, itemSize)) SwapSlots(n, n + 1);
    }
};

// Checks a page read from a file of fileSize bytes: the count at most max; every slot
// offset at or after the areas start, no two areas overlapping; each item's area
// wholly inside the page and every other area's child field inside it; every child
// (items' and the right-most) 0 or a multiple of 1024 inside the file, other than the
// page itself.  Corrupt pages are refused.
Status CheckPage(const Page& page, const Header& header, uint64_t fileSize);

}  // namespace tk::ntx
