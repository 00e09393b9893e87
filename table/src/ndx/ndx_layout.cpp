/*
 * Converts the header page to and from a Header and classifies tree pages while checking them.
 * DecodeHeader vets the entry size and keys per page that CheckPage later relies on to find
 * entries, so a header must pass it before its pages are checked. Both give their result only on
 * success.
 */
#include "ndx/ndx_layout.h"

namespace tk::ndx {

Header Header::ForNew(char typeLetter, uint16_t keyLength, const std::string& expression)
{
    Header h;
    h.typeLetter = typeLetter;
    h.keyLength = keyLength;
    // Dates count as numeric too, as their keys are stored as doubles.
    h.numericFlag = (typeLetter == 'C') ? 0 : 1;
    h.entrySize = EntrySizeFor(keyLength);
    h.keysPerPage = KeysPerPageFor(h.entrySize);
    h.expression = expression;
    return h;
}

Status DecodeHeader(std::span<const uint8_t, kPageSize> page, Header* out)
{
    const uint8_t* p = page.data();
    Header h;
    h.root = coding::GetLe32(p + kHdrRoot);
    h.nextPage = coding::GetLe32(p + kHdrNextPage);
    h.typeLetter = char(p[kHdrTypeLetter]);
    h.keyLength = coding::GetLe16(p + kHdrKeyLength);
    h.keysPerPage = coding::GetLe16(p + kHdrKeysPerPage);
    h.numericFlag = coding::GetLe16(p + kHdrNumericFlag);
    h.entrySize = coding::GetLe16(p + kHdrEntrySize);
    h.unique = p[kHdrUnique];

    // The search is bounded by the field, so an expression without a terminator is refused rather
    // than read past its end.
    const void* nul = std::memchr(p + kHdrExpression, 0, kHdrExpressionSize);
    if (nul == nullptr) return Status::Corrupt();
    h.expression.assign(reinterpret_cast<const char*>(p + kHdrExpression),
                        static_cast<const uint8_t*>(nul) - (p + kHdrExpression));

    if (h.keyLength == 0 || h.keyLength > kMaxKeyLength) return Status::Corrupt();
    if (h.numericFlag > 1) return Status::Corrupt();
    // CompareKeys reads 8 bytes for a numeric key whatever its length, so no other length may
    // pass.
    if (h.numericFlag == 1 && h.keyLength != kNumericKeyLength) return Status::Corrupt();
    // Other writers may space entries differently; what matters is that the entries
    // hold their keys and that a full page still has room for its right-most child.
    if (h.entrySize < h.keyLength + kEntryKey || h.entrySize % 4 != 0) return Status::Corrupt();
    if (h.keysPerPage < kMinKeysPerPage || size_t(h.keysPerPage) * h.entrySize > kPageEntryRoom)
        return Status::Corrupt();
    // Page 0 is the header and nextPage is the first unused number, so with nextPage 5 the root
    // may be 1 to 4.
    if (h.root == 0 || h.root >= h.nextPage) return Status::Corrupt();
    *out = std::move(h);
    return Status::Ok();
}

void EncodeHeader(const Header& h, std::span<uint8_t, kPageSize> page)
{
    uint8_t* p = page.data();
    std::memset(p, 0, kPageSize);
    coding::PutLe32(p + kHdrRoot, h.root);
    coding::PutLe32(p + kHdrNextPage, h.nextPage);
    p[kHdrTypeLetter] = uint8_t(h.typeLetter);
    coding::PutLe16(p + kHdrKeyLength, h.keyLength);
    coding::PutLe16(p + kHdrKeysPerPage, h.keysPerPage);
    coding::PutLe16(p + kHdrNumericFlag, h.numericFlag);
    coding::PutLe16(p + kHdrEntrySize, h.entrySize);
    p[kHdrUnique] = h.unique;
    // Cuts the text one byte short of the field, so that the zero fill leaves the terminator
    // DecodeHeader requires.
    size_t n = std::min(h.expression.size(), kHdrExpressionSize - 1);
    std::memcpy(p + kHdrExpression, h.expression.data(), n);
}

Status CheckPage(const Page& page, const Header& h, uint32_t pageLimit, PageKind* kind)
{
    const uint16_t es = h.entrySize;
    const uint16_t count = page.Count();
    // Must come before any entry is read: only up to keysPerPage entries are known to fit the
    // page.
    if (count > h.keysPerPage) return Status::Corrupt();
    auto inFile = [&](uint32_t child) { return child >= 1 && child < pageLimit; };
    const uint32_t rightMost = page.RightMost(es);
    if (count == 0) {
        if (rightMost == 0) {
            *kind = PageKind::Empty;
            return Status::Ok();
        }
        // A page without keys may still be a branch with one child. For page 4 and a limit of 10,
        // child 9 passes, while 10 and 4 itself are refused.
        if (!inFile(rightMost) || rightMost == page.number) return Status::Corrupt();
        *kind = PageKind::Branch;
        return Status::Ok();
    }
    // The first entry decides the kind: a leaf entry has child 0 and a record number, a branch
    // entry the reverse.
    const bool leaf = page.Child(0, es) == 0;
    if (leaf) {
        for (uint16_t i = 0; i < count; ++i)
            if (page.Recno(i, es) == 0) return Status::Corrupt();
        *kind = PageKind::Leaf;
        return Status::Ok();
    }
    if (page.Recno(0, es) != 0) return Status::Corrupt();
    for (uint16_t i = 0; i < count; ++i) {
        uint32_t c = page.Child(i, es);
        if (!inFile(c) || c == page.number) return Status::Corrupt();
    }
    // Zero is allowed here, because BulkLoader writes full branches without a right-most child.
    if (rightMost != 0 && (!inFile(rightMost) || rightMost == page.number))
        return Status::Corrupt();
    *kind = PageKind::Branch;
    return Status::Ok();
}

}  // namespace tk::ndx
