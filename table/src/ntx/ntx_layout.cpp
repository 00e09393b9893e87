/*
 * Converts index headers between file bytes and the Header struct, works out how many items fit a
 * page, and lays out and checks pages. A header's item size and max fix the page geometry:
 * InitSlots places the areas by them and CheckPage measures stored slots against them. CheckPage
 * does not test max itself, so it needs a header that came from ForNew or passed DecodeHeader.
 */
#include "ntx/ntx_layout.h"

#include <algorithm>
#include <array>

namespace tk::ntx {

namespace {

// Whether a page with this max and item size keeps every area but the last wholly
// inside, and the last one's child field.
bool AreasFit(uint16_t max, uint16_t itemSize)
{
    return AreasStart(max) + size_t(max) * itemSize + kChildSize <= kPageSize;
}

}  // namespace

uint16_t MaxFor(uint16_t itemSize)
{
    // The loop's sum is where the last area starts; max drops until that lies inside the page. A
    // 10-byte key gives item size 20 and a first guess of 50, with the last area at 1104; at 46 it
    // starts at 1016, so 46 is returned.
    int max = 2 * (504 / itemSize);
    while (itemSize * max + 2 * (max + 1) + 2 >= int(kPageSize)) --max;
    return uint16_t(max);
}

Header Header::ForNew(uint16_t keyLength, uint16_t decimals, bool numeric,
                      const std::string& expression)
{
    Header h;
    h.keyLength = keyLength;
    h.decimals = decimals;
    h.numericFlag = numeric ? 1 : 0;
    h.itemSize = ItemSizeFor(keyLength);
    h.max = MaxFor(h.itemSize);
    h.half = uint16_t(h.max / 2);
    h.expression = expression;
    return h;
}

Status DecodeHeader(std::span<const uint8_t, kHeaderBytes> bytes, uint64_t fileSize, Header* out)
{
    const uint8_t* p = bytes.data();
    Header h;
    h.signature = coding::GetLe16(p + kHdrSignature);
    h.version = coding::GetLe16(p + kHdrVersion);
    h.root = coding::GetLe32(p + kHdrRoot);
    h.freeList = coding::GetLe32(p + kHdrFreeList);
    h.itemSize = coding::GetLe16(p + kHdrItemSize);
    h.keyLength = coding::GetLe16(p + kHdrKeyLength);
    h.decimals = coding::GetLe16(p + kHdrDecimals);
    h.max = coding::GetLe16(p + kHdrMax);
    h.half = coding::GetLe16(p + kHdrHalf);
    h.unique = p[kHdrUnique];
    h.numericFlag = coding::GetLe16(p + kHdrNumericFlag);
    h.pageCount = coding::GetLe32(p + kHdrPageCount);

    if (h.signature != kSignature) return Status::Corrupt();
    // The search is bounded by the field, so the text copied below cannot run into the unique flag
    // behind it.
    const void* nul = std::memchr(p + kHdrExpression, 0, kHdrExpressionSize);
    if (nul == nullptr) return Status::Corrupt();
    h.expression.assign(reinterpret_cast<const char*>(p + kHdrExpression),
                        static_cast<const uint8_t*>(nul) - (p + kHdrExpression));

    if (h.keyLength < kMinKeyLength || h.keyLength > kMaxKeyLength) return Status::Corrupt();
    if (h.decimals >= h.keyLength) return Status::Corrupt();
    if (h.numericFlag > 1) return Status::Corrupt();
    if (h.itemSize < h.keyLength + kItemKey || h.itemSize % 4 != 0) return Status::Corrupt();
    // The checks above leave an item size of at least 12, so this caps max at 72, well within
    // CheckPage's array.
    if (h.max < kMinMax || !AreasFit(h.max, h.itemSize)) return Status::Corrupt();
    // A partial block at the end does not count: in a file of 2048 to 3071 bytes only a root of
    // 1024 passes.
    const uint64_t blocks = fileSize / kPageSize;
    if (h.root == 0 || h.root % kPageSize != 0 || h.root / kPageSize >= blocks)
        return Status::Corrupt();
    *out = std::move(h);
    return Status::Ok();
}

void EncodeHeader(const Header& h, std::span<uint8_t, kHeaderBytes> bytes)
{
    uint8_t* p = bytes.data();
    // Zeroing first supplies the expression's NUL and the two bytes at 279, which nothing below
    // writes.
    std::memset(p, 0, kHeaderBytes);
    coding::PutLe16(p + kHdrSignature, h.signature);
    coding::PutLe16(p + kHdrVersion, h.version);
    coding::PutLe32(p + kHdrRoot, h.root);
    coding::PutLe32(p + kHdrFreeList, h.freeList);
    coding::PutLe16(p + kHdrItemSize, h.itemSize);
    coding::PutLe16(p + kHdrKeyLength, h.keyLength);
    coding::PutLe16(p + kHdrDecimals, h.decimals);
    coding::PutLe16(p + kHdrMax, h.max);
    coding::PutLe16(p + kHdrHalf, h.half);
    size_t n = std::min(h.expression.size(), kHdrExpressionSize - 1);
    std::memcpy(p + kHdrExpression, h.expression.data(), n);
    p[kHdrUnique] = h.unique;
    coding::PutLe16(p + kHdrNumericFlag, h.numericFlag);
    coding::PutLe32(p + kHdrPageCount, h.pageCount);
}

void Page::InitSlots(const Header& header)
{
    std::memset(bytes, 0, sizeof bytes);
    const size_t start = AreasStart(header.max);
    for (size_t i = 0; i <= header.max; ++i) SetSlot(i, uint16_t(start + i * header.itemSize));
}

Status CheckPage(const Page& page, const Header& h, uint64_t fileSize)
{
    const uint16_t n = page.Count();
    if (n > h.max) return Status::Corrupt();
    const size_t start = AreasStart(h.max);
    std::array<uint16_t, kPageSize / 4> sorted{};
    for (size_t i = 0; i <= h.max; ++i) {
        const size_t at = page.Slot(i);
        // With max 46 and item size 20, offset 1016 passes for slot n or a free slot but not for
        // an item, which would end at 1036.
        const size_t need = i < n ? h.itemSize : kChildSize;
        if (at < start || at + need > kPageSize) return Status::Corrupt();
        sorted[i] = uint16_t(at);
    }
    // Areas are item size apart at least, so no two of them overlap.
    std::sort(sorted.begin(), sorted.begin() + h.max + 1);
    // Slots follow key order, so only the sorted copy puts neighbouring areas side by side; a
    // duplicate offset gives a gap of 0 and is refused.
    for (size_t i = 1; i <= h.max; ++i)
        if (sorted[i] - sorted[i - 1] < h.itemSize) return Status::Corrupt();
    const uint64_t blocks = fileSize / kPageSize;
    auto childOk = [&](uint32_t child) {
        if (child == 0) return true;
        return child % kPageSize == 0 && child / kPageSize < blocks && child != page.offset;
    };
    // Runs after the slot checks because Child reads through the slot; free areas are not looked
    // at.
    for (size_t i = 0; i <= n; ++i)
        if (!childOk(page.Child(i))) return Status::Corrupt();
    return Status::Ok();
}

}  // namespace tk::ntx
