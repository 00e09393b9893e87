// The .NTX layout to the byte: header and page codecs against bytes laid out by hand,
// corrupt headers and pages refused, and the ordered text form of numeric keys.
#include "ntx/ntx_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "convert/ordered_number.h"

namespace {

using namespace tk::ntx;
using tk::NumericKeyText;
using tk::NumericKeyValue;
using tk::Status;

// Stores the low byte first by shifting, so the bytes come out the same on a host of either byte
// order, and p needs no alignment.
void Put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
// The same low-byte-first order over four bytes. HandHeader uses it at offset 283, which is odd,
// so a plain 32-bit store there would be unaligned.
void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The header of a 10-character index on NAME in a three-block file, laid out by hand.
std::vector<uint8_t> HandHeader()
{
    std::vector<uint8_t> b(kHeaderBytes, 0);
    Put16(&b[0], 6);
    Put16(&b[2], 1);
    Put32(&b[4], 1024);
    // An item is a 4-byte child, a 4-byte record number and the key: 4 + 4 + 10 = 18, rounded up
    // to a multiple of 4 gives 20.
    Put16(&b[12], 20);
    Put16(&b[14], 10);
    // 46 items need 47 slots of 2 bytes after the 2-byte count, so the areas start at 96. The last
    // area starts at 96 + 46 * 20 = 1016, where its 4-byte child still fits in the 1024-byte page.
    Put16(&b[18], 46);
    Put16(&b[20], 23);
    std::memcpy(&b[22], "NAME", 4);
    Put32(&b[283], 3);
    return b;
}

TEST(NtxHeader, EncodeMatchesHandLayoutAndDecodesBack)
{
    Header h = Header::ForNew(10, 0, false, "NAME");
    h.pageCount = 3;
    // Filled with a non-zero byte so that a header byte EncodeHeader leaves unwritten shows up in
    // the comparison, the zero ones included.
    std::vector<uint8_t> out(kHeaderBytes, 0xEE);
    EncodeHeader(h, std::span<uint8_t, kHeaderBytes>(out.data(), kHeaderBytes));
    EXPECT_EQ(out, HandHeader());

    // The size passed is that of the three-block file, which bounds the root: 1024 lies inside it,
    // while the corrupt cases below show 3072 refused.
    Header d;
    ASSERT_TRUE(
        DecodeHeader(std::span<const uint8_t, kHeaderBytes>(out.data(), kHeaderBytes), 3 * 1024, &d)
            .ok());
    EXPECT_EQ(d.root, 1024u);
    EXPECT_EQ(d.itemSize, 20);
    EXPECT_EQ(d.keyLength, 10);
    EXPECT_EQ(d.max, 46);
    EXPECT_EQ(d.half, 23);
    EXPECT_EQ(d.expression, "NAME");
    EXPECT_EQ(d.numericFlag, 0);
    EXPECT_EQ(d.pageCount, 3u);
}

TEST(NtxHeader, SizesFollowTheKeyLength)
{
    struct {
        uint16_t keyLength, itemSize, max, half;
    } cases[] = {{1, 12, 72, 36},  {4, 12, 72, 36},  {8, 16, 56, 28}, {10, 20, 46, 23},
                 {20, 28, 33, 16}, {30, 40, 24, 12}, {50, 60, 16, 8}, {100, 108, 8, 4},
                 {200, 208, 4, 2}, {255, 264, 2, 1}};
    // Half is max / 2 rounded down, as with 33 and 16 for a key length of 20.
    for (const auto& c : cases) {
        Header h = Header::ForNew(c.keyLength, 0, false, "K");
        EXPECT_EQ(h.itemSize, c.itemSize) << c.keyLength;
        EXPECT_EQ(h.max, c.max) << c.keyLength;
        EXPECT_EQ(h.half, c.half) << c.keyLength;
    }
    // Every key length gives a header that decodes, with all but the last area inside
    // the page and the last one's child field inside.
    for (uint16_t len = 1; len <= 255; ++len) {
        Header h = Header::ForNew(len, 0, false, "K");
        // Slots run from 0 to max, so there is one area more than there are items. The one at
        // index max may be cut off by the page end, as it only has to hold a child.
        const size_t last = AreasStart(h.max) + size_t(h.max) * h.itemSize;
        EXPECT_LE(last + kChildSize, kPageSize) << len;
        EXPECT_GE(h.max, kMinMax) << len;
        uint8_t b[kHeaderBytes];
        EncodeHeader(h, b);
        Header d;
        // Two blocks, the header and one page, are the smallest file in which a new header's root
        // at 1024 is valid.
        EXPECT_TRUE(DecodeHeader(b, 2 * 1024, &d).ok()) << len;
    }
}

TEST(NtxHeader, CorruptHeadersAreRefused)
{
    // Each case changes one field of HandHeader, whose bytes decode without error in the first
    // test. The values sit close to the limits: item size 16 is below the 18 bytes needed, and max
    // 47 would put the last area at 98 + 47 * 20 = 1038.
    struct {
        const char* what;
        size_t at;
        int width;  // 1, 2 or 4 bytes; 0: fill the expression without a NUL
        uint32_t value;
    } cases[] = {{"signature", 0, 2, 3},
                 {"expression without NUL", 22, 0, 0},
                 {"key length 0", 14, 2, 0},
                 {"key length 256", 14, 2, 256},
                 {"item size not of 4", 12, 2, 22},
                 {"item size below key", 12, 2, 16},
                 {"max 1", 18, 2, 1},
                 {"max past the page", 18, 2, 47},
                 {"numeric flag 2", 281, 2, 2},
                 {"decimals = key length", 16, 2, 10},
                 {"root 0", 4, 4, 0},
                 {"root not a block", 4, 4, 1000},
                 {"root past the file", 4, 4, 3072}};
    for (const auto& c : cases) {
        std::vector<uint8_t> b = HandHeader();
        if (c.width == 0) std::memset(&b[c.at], 'X', kHdrExpressionSize);
        if (c.width == 1) b[c.at] = uint8_t(c.value);
        if (c.width == 2) Put16(&b[c.at], uint16_t(c.value));
        if (c.width == 4) Put32(&b[c.at], c.value);
        Header d;
        Status s = DecodeHeader(std::span<const uint8_t, kHeaderBytes>(b.data(), kHeaderBytes),
                                3 * 1024, &d);
        EXPECT_FALSE(s.ok()) << c.what;
    }
}

// A leaf-less page of a 10-character index at 1024 holding "AAAAAAAAAA" (record 7) and
// "BBBBBBBBBB" (record 9), its first item's left child at 2048, right-most child 3072.
std::vector<uint8_t> HandPage()
{
    std::vector<uint8_t> b(kPageSize, 0);
    Put16(&b[0], 2);
    // All 47 slots are filled although the page holds two items, because the unused ones keep the
    // free areas for later items.
    for (int i = 0; i <= 46; ++i) Put16(&b[2 + 2 * i], uint16_t(96 + 20 * i));
    Put32(&b[96], 2048);
    Put32(&b[100], 7);
    std::memset(&b[104], 'A', 10);
    Put32(&b[116], 0);
    Put32(&b[120], 9);
    std::memset(&b[124], 'B', 10);
    // The right-most child has no item of its own. It sits in the area of the slot after the last
    // item, here slot 2 at 96 + 2 * 20 = 136.
    Put32(&b[136], 3072);
    return b;
}

TEST(NtxPage, AccessorsWriteTheHandLayout)
{
    Header h = Header::ForNew(10, 0, false, "NAME");
    Page p;
    p.InitSlots(h);
    EXPECT_EQ(p.Slot(0), 96);
    EXPECT_EQ(p.Slot(46), 96 + 20 * 46);
    // The count comes before SetRightMost, which is given no slot: its value must land in slot 2's
    // area, and that is the right-most one only when the count is 2.
    p.SetCount(2);
    p.SetChild(0, 2048);
    p.SetRecno(0, 7);
    std::memset(p.Key(0), 'A', 10);
    p.SetRecno(1, 9);
    std::memset(p.Key(1), 'B', 10);
    p.SetRightMost(3072);
    EXPECT_EQ(std::vector<uint8_t>(p.bytes, p.bytes + kPageSize), HandPage());

    // The page's own place in the file is not part of its bytes. CheckPage needs it to refuse a
    // child that points back at the page itself.
    p.offset = 1024;
    EXPECT_TRUE(CheckPage(p, h, 4 * 1024).ok());
    EXPECT_EQ(p.Child(0), 2048u);
    EXPECT_EQ(p.Recno(1), 9u);
    EXPECT_EQ(p.RightMost(), 3072u);
}

TEST(NtxPage, TheLastAreaIsSwappedOutOfAnItemsPlace)
{
    Header h = Header::ForNew(10, 0, false, "NAME");
    Page p;
    p.InitSlots(h);
    // After a split the last area (1016) can come to stand at slot n.
    p.SwapSlots(3, 46);
    p.SetCount(3);
    // Slot 3 now holds 1016, and a full item would end at 1036, past the page.
    EXPECT_FALSE(p.AreaInside(3, h.itemSize));
    p.offset = 1024;
    EXPECT_TRUE(CheckPage(p, h, 2 * 1024).ok());  // the right-most area may be partial
    // This must come before the count grows to 4. Slots 3 and 4 trade areas, so the new item gets
    // the whole area at 176 and the partial one becomes the right-most again.
    p.MakeItemAreaAt(3, h.itemSize);
    EXPECT_EQ(p.Slot(3), 96 + 20 * 4);
    EXPECT_EQ(p.Slot(4), 1016);
    EXPECT_TRUE(p.AreaInside(3, h.itemSize));
    p.SetCount(4);
    EXPECT_TRUE(CheckPage(p, h, 2 * 1024).ok());
    // An item in the partial area is corrupt.
    p.SwapSlots(3, 4);
    EXPECT_FALSE(CheckPage(p, h, 2 * 1024).ok());
}

TEST(NtxPage, CorruptPagesAreRefused)
{
    Header h = Header::ForNew(10, 0, false, "NAME");
    // Each case changes one field of HandPage, which passes CheckPage as it stands. Slot 0 at 126
    // would run into slot 1's area at 116 to 135. Offset 94 is slot 46, unused with two items, so
    // free slots are checked as well: at 1022 not even a child fits.
    struct {
        const char* what;
        size_t at;
        int width;
        uint32_t value;
    } cases[] = {
        {"count above max", 0, 2, 47},           {"slot in the slot table", 2, 2, 80},
        {"slot past the page", 2, 2, 1020},      {"overlapping areas", 2, 2, 126},
        {"child not a block", 96, 4, 2000},      {"child past the file", 96, 4, 4096},
        {"child is the page", 96, 4, 1024},      {"right-most past the file", 136, 4, 8192},
        {"free area past the page", 94, 2, 1022}};
    for (const auto& c : cases) {
        std::vector<uint8_t> b = HandPage();
        if (c.width == 2) Put16(&b[c.at], uint16_t(c.value));
        if (c.width == 4) Put32(&b[c.at], c.value);
        Page p;
        std::memcpy(p.bytes, b.data(), kPageSize);
        p.offset = 1024;
        EXPECT_FALSE(CheckPage(p, h, 4 * 1024).ok()) << c.what;
    }
}

TEST(NtxNumericKey, TextSortsAsTheNumbers)
{
    // A negative number has each digit replaced by the character 92 minus its code, so '0' becomes
    // ',' and '9' becomes '#'. These all sort below '0', and larger digits sort lower, which puts
    // -10 before -5. Values too wide for the key saturate at all nines, and -0.001 rounds to the
    // plain zero text.
    struct {
        double value;
        const char* text;
    } cases[] = {{-1e12, "#######.##"}, {-100000.0, ",+,,,,,.,,"}, {-10.0, ",,,,,+,.,,"},
                 {-5.0, ",,,,,,'.,,"},  {-0.001, "0000000.00"},    {0.0, "0000000.00"},
                 {3.0, "0000003.00"},   {100000.0, "0100000.00"},  {1e12, "9999999.99"}};
    std::vector<std::string> texts;
    for (const auto& c : cases) {
        std::string t = NumericKeyText(c.value, 10, 2);
        EXPECT_EQ(t, c.text) << c.value;
        texts.push_back(t);
    }
    EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end()));
    // The key length 8 of old files: 100000.00 no longer fits and saturates.
    EXPECT_EQ(NumericKeyText(100000.0, 8, 2), "99999.99");
    EXPECT_EQ(NumericKeyText(42, 8, 0), "00000042");
    // 00000042 with its digits turned: '0' gives ',', '4' gives '(' and '2' gives '*'.
    EXPECT_EQ(NumericKeyText(-42, 8, 0), ",,,,,,(*");
}

TEST(NtxNumericKey, TextDecodesBack)
{
    // These values have at most two decimals and seven integer digits, so a key of 10 with 2
    // decimals loses nothing.
    const double values[] = {-99999.99, -10, -5, -0.5, 0, 1.5, 3, 100000, 1234567.89};
    for (double v : values) {
        double back = 0;
        ASSERT_TRUE(NumericKeyValue(NumericKeyText(v, 10, 2), &back).ok()) << v;
        EXPECT_DOUBLE_EQ(back, v);
    }
    // Leading spaces are accepted in a positive number, but a minus sign is not, nor a mix of
    // plain and turned digits, nor an empty text.
    double back = 0;
    ASSERT_TRUE(NumericKeyValue("    1.50", &back).ok());
    EXPECT_DOUBLE_EQ(back, 1.5);
    EXPECT_FALSE(NumericKeyValue("   -5.00", &back).ok());
    EXPECT_FALSE(NumericKeyValue("0,1", &back).ok());
    EXPECT_FALSE(NumericKeyValue("", &back).ok());
}

// A host locale with a decimal comma changes neither the stored text nor its value.
TEST(NtxNumericKey, LocaleOfTheHostChangesNothing)
{
    // Copied into a string because a later setlocale call may overwrite the text it returned.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "de_DE.UTF-8 missing";
    const std::string text = NumericKeyText(1.5, 8, 2);
    double back = 0;
    // Results are only stored here. An ASSERT between the two setlocale calls could return early
    // and leave the changed locale to the tests that follow.
    const bool decoded = NumericKeyValue("00001.50", &back).ok();
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(text, "00001.50");
    EXPECT_TRUE(decoded);
    EXPECT_DOUBLE_EQ(back, 1.5);
}

}  // namespace
