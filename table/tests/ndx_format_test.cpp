// The .NDX layout to the byte: header and page checks, the bulk loader's page
// layout, splits at the root, balanced growth under ascending inserts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ndx_format_fixture.h"

namespace {

using namespace tk::ndx;
using namespace ndxtest;
using tk::Status;

// Pins the file format down at three levels: headers encoded and decoded alone, single pages
// passed to the page check, and whole files made by the bulk loader or by inserts. The file tests
// write through BulkLoader or Tree, read the raw pages back and compare offsets and counts with
// numbers worked out by hand, and some then let Tree::Check judge the structure as a whole. Most
// expected numbers follow from the key length, which fixes the entry size and so the keys per
// page. The last test covers the comparison that orders numeric keys.
TEST(NdxHeader, NewHeaderSizesFollowTheKeyLength)
{
    // Entry size is the key length rounded up to a multiple of 4, plus 8, and 504 divided by it
    // gives the keys per page: 30 gives 32 + 8 = 40 and 12 keys, 14 gives 24 and 21. The last row
    // is the upper edge: 244 gives 252, which fits exactly twice, while 245 would round up to 256
    // and fit once.
    struct {
        char type;
        uint16_t keyLength, entrySize, keysPerPage, numeric;
    } cases[] = {{'C', 240, 248, 2, 0}, {'C', 30, 40, 12, 0}, {'C', 14, 24, 21, 0},
                 {'N', 8, 16, 31, 1},   {'D', 8, 16, 31, 1},  {'C', 244, 252, 2, 0}};
    for (const auto& c : cases) {
        Header h = Header::ForNew(c.type, c.keyLength, "PAYEE");
        EXPECT_EQ(h.entrySize, c.entrySize);
        EXPECT_EQ(h.keysPerPage, c.keysPerPage);
        EXPECT_EQ(h.numericFlag, c.numeric);
        uint8_t page[kPageSize];
        EncodeHeader(h, std::span<uint8_t, kPageSize>(page, kPageSize));
        // A new index is a header and one root page, so the root is page 1 and the next page to
        // append is page 2.
        EXPECT_EQ(tk::coding::GetLe32(page + 0), 1u);
        EXPECT_EQ(tk::coding::GetLe32(page + 4), 2u);
        EXPECT_EQ(page[9], uint8_t(c.type));
        EXPECT_EQ(tk::coding::GetLe16(page + 12), c.keyLength);
        EXPECT_EQ(tk::coding::GetLe16(page + 14), c.keysPerPage);
        EXPECT_EQ(tk::coding::GetLe16(page + 16), c.numeric);
        EXPECT_EQ(tk::coding::GetLe16(page + 18), c.entrySize);
        EXPECT_STREQ(reinterpret_cast<char*>(page + 24), "PAYEE");
        Header back;
        ASSERT_EQ(
            (DecodeHeader(std::span<const uint8_t, kPageSize>(page, kPageSize), &back)).cause(),
            tk::Cause::None);
        EXPECT_EQ(back.expression, "PAYEE");
        EXPECT_EQ(back.keyLength, c.keyLength);
    }
}

// One header to the byte, built by hand from the published layout.

TEST(NdxHeader, EveryByteFollowsTheLayout)
{
    uint8_t want[kPageSize] = {};
    want[0] = 1;    // root page
    want[4] = 2;    // next page
    want[9] = 'D';  // key type letter
    want[12] = 8;   // key length
    want[14] = 31;  // keys per page
    want[16] = 1;   // numeric flag
    want[18] = 16;  // entry size
    std::memcpy(want + 24, "DATE", 4);
    uint8_t page[kPageSize];
    // The fill pattern exposes a byte that EncodeHeader leaves unwritten; on a zeroed buffer such
    // a byte would pass as a correct zero.
    std::memset(page, 0xAA, sizeof page);
    EncodeHeader(Header::ForNew('D', 8, "DATE"), std::span<uint8_t, kPageSize>(page, kPageSize));
    EXPECT_EQ(std::vector<uint8_t>(page, page + kPageSize),
              std::vector<uint8_t>(want, want + kPageSize));
}

TEST(NdxHeader, InconsistentHeadersAreRefused)
{
    // Builds a new header for each case, so that one damage does not carry over into the next. A
    // 14-byte key gives entries of 24 bytes and 21 keys per page, the values the cases below push
    // out of range.
    auto good = [] {
        std::vector<uint8_t> p(kPageSize);
        EncodeHeader(Header::ForNew('C', 14, "DTOS(DATE)+STR(NUM,6,0)"),
                     std::span<uint8_t, kPageSize>(p.data(), kPageSize));
        return p;
    };
    // Several values sit just past a limit: 22 entries of 24 bytes need 528 bytes where 504 are
    // free, an entry of 12 bytes cannot hold the 14-byte key, and root 2 equals the next page, the
    // first one the file does not have. Page 0 is the header, so it cannot be the root.
    struct {
        const char* what;
        void (*damage)(std::vector<uint8_t>&);
    } cases[] = {
        {"expression not terminated",
         [](std::vector<uint8_t>& p) { std::memset(p.data() + 24, 'X', 488); }},
        {"key length 0", [](std::vector<uint8_t>& p) { tk::coding::PutLe16(p.data() + 12, 0); }},
        {"key length 245",
         [](std::vector<uint8_t>& p) { tk::coding::PutLe16(p.data() + 12, 245); }},
        {"entry size below key",
         [](std::vector<uint8_t>& p) { tk::coding::PutLe16(p.data() + 18, 12); }},
        {"keys per page overflow",
         [](std::vector<uint8_t>& p) { tk::coding::PutLe16(p.data() + 14, 22); }},
        {"keys per page 1", [](std::vector<uint8_t>& p) { tk::coding::PutLe16(p.data() + 14, 1); }},
        {"root 0", [](std::vector<uint8_t>& p) { tk::coding::PutLe32(p.data() + 0, 0); }},
        {"root beyond pages",
         [](std::vector<uint8_t>& p) { tk::coding::PutLe32(p.data() + 0, 2); }},
        {"numeric flag with 14-byte key",
         [](std::vector<uint8_t>& p) { tk::coding::PutLe16(p.data() + 16, 1); }},
        {"numeric flag 7", [](std::vector<uint8_t>& p) { tk::coding::PutLe16(p.data() + 16, 7); }},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> p = good();
        c.damage(p);
        Header h;
        EXPECT_EQ(
            (DecodeHeader(std::span<const uint8_t, kPageSize>(p.data(), kPageSize), &h)).cause(),
            tk::Cause::Corrupt)
            << c.what;
    }
}

TEST(NdxPage, PagesThatContradictTheLayoutAreRefused)
{
    Header h = Header::ForNew('C', 30, "K");
    // With the next page at 10, child numbers up to 9 lie inside the file and 10 is the first one
    // outside. The 30-byte key gives 40-byte entries and 12 keys per page, so a count of 13 is one
    // too many.
    h.nextPage = 10;
    struct {
        const char* what;
        void (*fill)(Page&);
        tk::Cause expected;
    } cases[] = {
        {"empty", [](Page&) {}, tk::Cause::None},
        {"count above keys per page", [](Page& p) { p.SetCount(13); }, tk::Cause::Corrupt},
        {"leaf with record 0", [](Page& p) { p.SetCount(1); }, tk::Cause::Corrupt},
        {"child beyond the file",
         [](Page& p) {
             p.SetCount(1);
             tk::coding::PutLe32(p.Entry(0, 40), 10);
         },
         tk::Cause::Corrupt},
        {"child is the page itself",
         [](Page& p) {
             // The page under test is given number 5 in the loop below, so this entry points back
             // at its own page, and a descent through it would not end.
             p.SetCount(1);
             tk::coding::PutLe32(p.Entry(0, 40), 5);
         },
         tk::Cause::Corrupt},
        {"right-most beyond the file",
         [](Page& p) {
             // The entry's child is valid here, which leaves the right-most number as the one
             // thing to refuse. The count is set first because the right-most child sits right
             // after the last used entry.
             p.SetCount(1);
             tk::coding::PutLe32(p.Entry(0, 40), 3);
             p.SetRightMost(99, 40);
         },
         tk::Cause::Corrupt},
        {"branch",
         [](Page& p) {
             // A branch entry may carry record number 0, which is refused in a leaf; the nonzero
             // child is what tells the two apart.
             p.SetCount(1);
             tk::coding::PutLe32(p.Entry(0, 40), 3);
             p.SetRightMost(4, 40);
         },
         tk::Cause::None},
    };
    for (const auto& c : cases) {
        Page p;
        p.number = 5;
        c.fill(p);
        PageKind kind;
        EXPECT_EQ(CheckPage(p, h, h.nextPage, &kind).cause(), c.expected) << c.what;
    }
}

TEST_F(NdxFile, BulkLoadLaysOutFullPagesBottomUp)
{
    // 12 keys per page (key length 30).
    struct {
        // Leaves come first and the root above them last. 30 keys fill pages 1 and 2 with 12 each
        // and put 6 in page 3, so the root is page 4; 144 keys make 12 full leaves and a root at
        // page 13. Up to one page of keys, the leaf is itself the root.
        int records;
        uint32_t root, nextPage;
    } cases[] = {{0, 1, 2}, {10, 1, 2}, {30, 4, 5}, {144, 13, 14}};
    for (const auto& c : cases) {
        std::string path = dir_.File("bulk" + std::to_string(c.records) + ".ndx");
        tk::os::FileHandle fd = tk::os::OpenIndexFile(path.c_str(), 1, true);
        ASSERT_NE(fd, tk::os::kNoFile);
        BulkLoader loader(fd, Header::ForNew('C', 30, "PAYEE"));
        for (int i = 1; i <= c.records; ++i)
            ASSERT_EQ((loader.Add(uint32_t(i), U(Key30(i)))).cause(), tk::Cause::None);
        ASSERT_EQ((loader.Finish()).cause(), tk::Cause::None);
        auto h = ReadPageBytes(fd, 0);
        EXPECT_EQ(tk::coding::GetLe32(h.data()), c.root) << c.records;
        EXPECT_EQ(tk::coding::GetLe32(h.data() + 4), c.nextPage) << c.records;
        // The next page number doubles as the page count, header included, so the file must end
        // exactly there.
        EXPECT_EQ(tk::os::FileSize(fd), int64_t(c.nextPage) * 512);
        if (c.records == 30) {
            EXPECT_EQ(tk::coding::GetLe16(ReadPageBytes(fd, 1).data()), 12);
            EXPECT_EQ(tk::coding::GetLe16(ReadPageBytes(fd, 2).data()), 12);
            EXPECT_EQ(tk::coding::GetLe16(ReadPageBytes(fd, 3).data()), 6);
            auto root = ReadPageBytes(fd, 4);
            EXPECT_EQ(tk::coding::GetLe16(root.data()), 2);
            EXPECT_EQ(tk::coding::GetLe32(root.data() + 4), 1u);
            // The separator is the greatest key of the child it stands beside: page 1 holds keys 1
            // to 12. Entries start at offset 4 and are 40 bytes apart, which puts the second at 44
            // and the right-most child, after two entries, at 84.
            EXPECT_EQ(std::string(reinterpret_cast<char*>(root.data() + 4 + 8), 30), Key30(12));
            EXPECT_EQ(tk::coding::GetLe32(root.data() + 4 + 40), 2u);
            EXPECT_EQ(tk::coding::GetLe32(root.data() + 4 + 80), 3u);  // right-most child
        }
        if (c.records == 144) {
            auto root = ReadPageBytes(fd, 13);
            EXPECT_EQ(tk::coding::GetLe16(root.data()), 12);
            // Twelve full leaves take up the root's twelve entries, so no leaf is left for the
            // right-most child and it stays 0. In the case of 30 keys the partly filled third leaf
            // hung there.
            EXPECT_EQ(tk::coding::GetLe32(root.data() + 4 + 12 * 40), 0u);
        }
        Tree tree(fd, KeyKind::Character);
        TreeStats stats;
        ASSERT_EQ((tree.Check(&stats)).cause(), tk::Cause::None);
        EXPECT_EQ(stats.keys, uint64_t(c.records));
        (void)tk::os::CloseFile(fd);
    }
}

TEST_F(NdxFile, ThirteenthInsertSplitsTheRootInPlace)
{
    ASSERT_NE(Make("split.ndx", 'C', 30), tk::os::kNoFile);
    Tree tree(fd_, KeyKind::Character);
    Cursor c;
    // Twelve keys fill page 1; the thirteenth forces the split.
    for (int i = 1; i <= 13; ++i)
        ASSERT_EQ((tree.Insert(c, U(Key30(i)), uint32_t(i))).cause(), tk::Cause::None);
    auto h = ReadPageBytes(fd_, 0);
    EXPECT_EQ(tk::coding::GetLe32(h.data()), 1u);      // the root stays page 1
    EXPECT_EQ(tk::coding::GetLe32(h.data() + 4), 4u);  // pages 2 and 3 were appended
    auto root = ReadPageBytes(fd_, 1);
    // Both halves have an entry of their own in the root, at offsets 4 and 44. The 13 keys are
    // divided 6 to the left and 7 to the right.
    EXPECT_EQ(tk::coding::GetLe16(root.data()), 2);
    EXPECT_EQ(tk::coding::GetLe32(root.data() + 4), 2u);
    EXPECT_EQ(tk::coding::GetLe32(root.data() + 44), 3u);
    EXPECT_EQ(tk::coding::GetLe16(ReadPageBytes(fd_, 2).data()), 6);
    EXPECT_EQ(tk::coding::GetLe16(ReadPageBytes(fd_, 3).data()), 7);
    // The pair of key and record number is what must be unique: key 5 with record 5 is already
    // there. The same key under another record number is a legal duplicate.
    EXPECT_EQ((tree.Insert(c, U(Key30(5)), 5)).cause(), tk::Cause::Duplicate);
}

// An inserted leaf entry to the byte: count, child 0, the record number, the key
// (a character key, or a double in its little-endian bytes), zeros up to the entry
// size, and a zero right-most child after it.

TEST_F(NdxFile, AnInsertedEntryFollowsTheLayoutToTheByte)
{
    const double amount = -1234.5;
    std::string number(8, '\0');
    std::memcpy(number.data(), &amount, 8);
    struct {
        char type;
        std::string key;
    } cases[] = {{'C', "20240101  1000"}, {'N', number}};
    for (const auto& c : cases) {
        ASSERT_NE(Make(std::string("entry") + c.type + ".ndx", c.type, uint16_t(c.key.size())),
                  tk::os::kNoFile);
        Tree tree(fd_, c.type == 'C' ? KeyKind::Character : KeyKind::Numeric);
        Cursor cursor;
        // The record number has four different bytes, so a wrong byte order cannot go unnoticed in
        // the comparison below.
        ASSERT_EQ((tree.Insert(cursor, U(c.key), 0x01020304u)).cause(), tk::Cause::None);
        std::vector<uint8_t> want(kPageSize, 0);
        want[0] = 1;
        want[8] = 0x04, want[9] = 0x03, want[10] = 0x02, want[11] = 0x01;
        std::memcpy(&want[12], c.key.data(), c.key.size());
        EXPECT_EQ(ReadPageBytes(fd_, 1), want) << c.type;
        (void)tk::os::CloseFile(fd_);
        // The handle is closed already; without this reset TearDown would close it a second time.
        fd_ = tk::os::kNoFile;
    }
}

TEST_F(NdxFile, AscendingAppendsKeepTheTreeBalanced)
{
    // The checkbook's date-and-number key: 21 keys per page.  Under a split rule that
    // deepens the right edge, 20000 ascending keys would pass any path limit.
    ASSERT_NE(Make("asc.ndx", 'C', 14), tk::os::kNoFile);
    Tree tree(fd_, KeyKind::Character);
    Cursor c;
    for (int i = 0; i < 20000; ++i) {
        char k[15];
        // Four digits of year, four of i / 100 and six of i make 14 characters, and the array's
        // fifteenth byte takes the terminator. Because i rises, so do the keys, and each insert
        // lands at the right edge.
        std::snprintf(k, sizeof k, "2024%04d%06d", i / 100, i);
        ASSERT_EQ((tree.Insert(c, reinterpret_cast<uint8_t*>(k), uint32_t(i + 1))).cause(),
                  tk::Cause::None);
    }
    TreeStats stats;
    ASSERT_EQ((tree.Check(&stats)).cause(), tk::Cause::None);
    EXPECT_EQ(stats.keys, 20000u);
    // Splits that leave a branch about half full give a fan-out of 11 or more: 11 to the 4th is
    // 14641, too few for 20000 keys, while 11 to the 5th is 161051.
    EXPECT_LE(stats.depth, 5u);
    // Two keys per page, the payee key's width: still logarithmic.
    tk::os::FileHandle wide = ndxtest::CreateEmptyIndex(dir_.File("wide.ndx"), 'C', 240);
    Tree wideTree(wide, KeyKind::Character);
    std::string key(240, ' ');
    for (int i = 0; i < 3000; ++i) {
        std::snprintf(key.data(), 8, "%07d", i);
        // snprintf ends its seven digits with a zero byte at index 7; the blank goes back so that
        // the key is digits and blanks throughout.
        key[7] = ' ';
        ASSERT_EQ((wideTree.Insert(c, U(key), uint32_t(i + 1))).cause(), tk::Cause::None);
    }
    ASSERT_EQ((wideTree.Check(&stats)).cause(), tk::Cause::None);
    // With two keys per page a branch may have as few as two children. 2 to the 12th is 4096,
    // enough for 3000 keys, and two more levels are allowed on top.
    EXPECT_LE(stats.depth, 14u);
    (void)tk::os::CloseFile(wide);
}

// Under the plain < operator a NaN is neither less nor greater than anything, and a search or
// sorted page cannot rely on that. CompareNumeric puts NaN above infinity and equal to itself, and
// treats the two zeros as one key.
TEST(NdxKeyOrder, DoublesCompareInATotalOrder)
{
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    EXPECT_EQ(CompareNumeric(nan, nan), 0);
    EXPECT_EQ(CompareNumeric(nan, inf), 1);
    EXPECT_EQ(CompareNumeric(inf, nan), -1);
    EXPECT_EQ(CompareNumeric(-0.0, 0.0), 0);
    EXPECT_EQ(CompareNumeric(-inf, 1e100), -1);
    EXPECT_EQ(CompareNumeric(2451545.0, 1e100), -1);
}

}  // namespace
