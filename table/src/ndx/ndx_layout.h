// The .NDX file layout and the codecs of its header and key pages.
//
// An .NDX file is a sequence of 512-byte pages; page n starts at byte n * 512.
// Page 0 is the header, every other page a key page.  Numbers are little-endian.
//
// Header (page 0)
//   offset size  meaning
//        0    4  root page number
//        4    4  next page number (the number the next appended page receives)
//        8    1  0
//        9    1  key type letter 'C', 'D' or 'N' (other writers leave it 0; never trusted)
//       10    2  0
//       12    2  key length in bytes
//       14    2  keys per page = 504 / entry size
//       16    2  numeric flag: 1 for 'D' and 'N' keys (8-byte doubles), 0 for 'C'
//       18    2  entry size = key length rounded up to a multiple of 4, plus 8
//       20    3  0
//       23    1  unique flag, written 0
//       24  488  key expression text, NUL-terminated, zeros to the end of the page
//
// Key page
//   offset                  size            meaning
//        0                     2            entry count
//        2                     2            0
//        4                     count * E    entries in ascending key order (E = entry size)
//        4 + count * E         4            right-most child (0 = none): the child field of
//                                           the slot after the last entry
//
// Entry (E bytes)
//   offset size        meaning
//        0    4        child page (branch) or 0 (leaf)
//        4    4        record number (leaf) or 0 (branch)
//        8    keylen   key, then zeros up to E
//
// A branch entry's key is the largest key of its child's subtree; keys reached through
// the right-most child are greater than or equal to every separator of the page.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "base/coding.h"
#include "base/status.h"

namespace tk::ndx {

inline constexpr uint32_t kPageSize = 512;

// Header offsets.
inline constexpr size_t kHdrRoot = 0;
inline constexpr size_t kHdrNextPage = 4;
inline constexpr size_t kHdrTypeLetter = 9;
inline constexpr size_t kHdrKeyLength = 12;
inline constexpr size_t kHdrKeysPerPage = 14;
inline constexpr size_t kHdrNumericFlag = 16;
inline constexpr size_t kHdrEntrySize = 18;
inline constexpr size_t kHdrUnique = 23;
inline constexpr size_t kHdrExpression = 24;
inline constexpr size_t kHdrExpressionSize = kPageSize - kHdrExpression;  // 488, NUL included

// Key page offsets.
inline constexpr size_t kPageCount = 0;
inline constexpr size_t kPageEntries = 4;
inline constexpr size_t kPageEntryRoom = kPageSize - 8;  // 504: entries plus right-most child

// Entry offsets.
inline constexpr size_t kEntryChild = 0;
inline constexpr size_t kEntryRecno = 4;
inline constexpr size_t kEntryKey = 8;

inline constexpr uint16_t kNumericKeyLength = 8;
// The longest key that still leaves two entries per page: (504 / 2 - 8) rounded down to 4.
inline constexpr uint16_t kMaxKeyLength = 244;
inline constexpr uint16_t kMinKeysPerPage = 2;

inline uint16_t EntrySizeFor(uint16_t keyLength)
{
    return uint16_t(((keyLength + 3) & ~3) + 8);
}
inline uint16_t KeysPerPageFor(uint16_t entrySize)
{
    return uint16_t(kPageEntryRoom / entrySize);
}

// The decoded header.
struct Header {
    uint32_t root = 1;         // page of the root
    uint32_t nextPage = 2;     // page count as the header knows it
    char typeLetter = 0;       // as stored; informational only
    uint16_t keyLength = 0;    // bytes of a key
    uint16_t keysPerPage = 0;  // entries a page holds
    uint16_t numericFlag = 0;  // 1: keys are 8-byte doubles
    uint16_t entrySize = 0;    // bytes of one entry
    uint8_t unique = 0;        // never acted on
    std::string expression;    // key expression text

    // A header for a new index: root 1, next page 2.
    static Header ForNew(char typeLetter, uint16_t keyLength, const std::string& expression);
};

// Checks a header page and decodes it: the expression must be terminated inside its
// field, the sizes consistent with each other and with at least two keys per page, and
// the root inside the pages the header counts.
Status DecodeHeader(std::span<const uint8_t, kPageSize> page, Header* out);
// Encodes a header into a full page (zeros elsewhere); the expression must be shorter
// than kHdrExpressionSize (callers check).
void EncodeHeader(const Header& header, std::span<uint8_t, kPageSize> page);

// A key page in its stored form with accessors; changes are made in place.
class Page {
public:
    uint8_t bytes[kPageSize] = {};
    uint32_t number = 0;  // where it lives in the file

    uint16_t Count() const { return coding::GetLe16(bytes + kPageCount); }
    void SetCount(uint16_t n) { coding::PutLe16(bytes + kPageCount, n); }
    uint8_t* Entry(size_t i, uint16_t entrySize) { return bytes + kPageEntries + i * entrySize; }
    const uint8_t* Entry(size_t i, uint16_t entrySize) const
    {
        return bytes + kPageEntries + i * entrySize;
    }
    uint32_t Child(size_t i, uint16_t es) const
    {
        return coding::GetLe32(Entry(i, es) + kEntryChild);
    }
    uint32_t Recno(size_t i, uint16_t es) const
    {
        return coding::GetLe32(Entry(i, es) + kEntryRecno);
    }
    const uint8_t* Key(size_t i, uint16_t es) const { return Entry(i, es) + kEntryKey; }
    uint32_t RightMost(uint16_t es) const
    {
        return coding::GetLe32(Entry(Count(), es) + kEntryChild);
    }
    void SetRightMost(uint32_t child, uint16_t es)
    {
        coding::PutLe32(Entry(Count(), es) + kEntryChild, child);
    }
    void Clear() { std::memset(bytes, 0, sizeof bytes); }
};

enum class PageKind { Empty, Leaf, Branch };

// Classifies and checks a page read from the file: the count within keys per page;
// a leaf's record numbers non-zero; a branch's children (and right-most child) inside
// 1 .. pageLimit - 1.  Corrupt pages are refused.
Status CheckPage(const Page& page, const Header& header, uint32_t pageLimit, PageKind* kind);

}  // namespace tk::ndx
