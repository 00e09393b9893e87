// The .NDX layout to the byte: header and page checks, the bulk loader's page
// layout, splits at the root, balanced growth under ascending inserts, corrupt files
// refused without a hang, failed writes reported.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ndx_test_util.h"

namespace {

using namespace tk::ndx;
using tk::Status;

std::vector<uint8_t> ReadPageBytes(tk::os::FileHandle fd, uint32_t page)
{
    std::vector<uint8_t> b(kPageSize);
    EXPECT_EQ(tk::os::ReadAt(fd, b.data(), kPageSize, uint64_t(page) * kPageSize),
              int64_t(kPageSize));
    return b;
}

std::string Key30(int i)
{
    char t[16];
    std::snprintf(t, sizeof t, "K%06d", i);
    std::string k(30, ' ');
    std::memcpy(k.data(), t, std::strlen(t));
    return k;
}

const uint8_t* U(const std::string& s)
{
    return reinterpret_cast<const uint8_t*>(s.data());
}

TEST(NdxHeader, NewHeaderSizesFollowTheKeyLength)
{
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
    std::memset(page, 0xAA, sizeof page);
    EncodeHeader(Header::ForNew('D', 8, "DATE"), std::span<uint8_t, kPageSize>(page, kPageSize));
    EXPECT_EQ(std::vector<uint8_t>(page, page + kPageSize),
              std::vector<uint8_t>(want, want + kPageSize));
}

TEST(NdxHeader, InconsistentHeadersAreRefused)
{
    auto good = [] {
        std::vector<uint8_t> p(kPageSize);
        EncodeHeader(Header::ForNew('C', 14, "DTOS(DATE)+STR(NUM,6,0)"),
                     std::span<uint8_t, kPageSize>(p.data(), kPageSize));
        return p;
    };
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
             p.SetCount(1);
             tk::coding::PutLe32(p.Entry(0, 40), 5);
         },
         tk::Cause::Corrupt},
        {"right-most beyond the file",
         [](Page& p) {
             p.SetCount(1);
             tk::coding::PutLe32(p.Entry(0, 40), 3);
             p.SetRightMost(99, 40);
         },
         tk::Cause::Corrupt},
        {"branch",
         [](Page& p) {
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

class NdxFile : public ::testing::Test {
protected:
    tk::os::FileHandle Make(const std::string& name, char type, uint16_t keyLength)
    {
        fd_ = ndxtest::CreateEmptyIndex(dir_.File(name), type, keyLength);
        return fd_;
    }
    void TearDown() override
    {
        if (fd_ != tk::os::kNoFile) tk::os::CloseFile(fd_);
    }
    ndxtest::TempDir dir_;
    tk::os::FileHandle fd_ = tk::os::kNoFile;
};

TEST_F(NdxFile, BulkLoadLaysOutFullPagesBottomUp)
{
    // 12 keys per page (key length 30).
    struct {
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
        EXPECT_EQ(tk::os::FileSize(fd), int64_t(c.nextPage) * 512);
        if (c.records == 30) {
            EXPECT_EQ(tk::coding::GetLe16(ReadPageBytes(fd, 1).data()), 12);
            EXPECT_EQ(tk::coding::GetLe16(ReadPageBytes(fd, 2).data()), 12);
            EXPECT_EQ(tk::coding::GetLe16(ReadPageBytes(fd, 3).data()), 6);
            auto root = ReadPageBytes(fd, 4);
            EXPECT_EQ(tk::coding::GetLe16(root.data()), 2);
            EXPECT_EQ(tk::coding::GetLe32(root.data() + 4), 1u);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(root.data() + 4 + 8), 30), Key30(12));
            EXPECT_EQ(tk::coding::GetLe32(root.data() + 4 + 40), 2u);
            EXPECT_EQ(tk::coding::GetLe32(root.data() + 4 + 80), 3u);  // right-most child
        }
        if (c.records == 144) {
            auto root = ReadPageBytes(fd, 13);
            EXPECT_EQ(tk::coding::GetLe16(root.data()), 12);
            EXPECT_EQ(tk::coding::GetLe32(root.data() + 4 + 12 * 40), 0u);
        }
        Tree tree(fd, KeyKind::Character);
        TreeStats stats;
        ASSERT_EQ((tree.Check(&stats)).cause(), tk::Cause::None);
        EXPECT_EQ(stats.keys, uint64_t(c.records));
        tk::os::CloseFile(fd);
    }
}

TEST_F(NdxFile, ThirteenthInsertSplitsTheRootInPlace)
{
    ASSERT_NE(Make("split.ndx", 'C', 30), tk::os::kNoFile);
    Tree tree(fd_, KeyKind::Character);
    Cursor c;
    for (int i = 1; i <= 13; ++i)
        ASSERT_EQ((tree.Insert(c, U(Key30(i)), uint32_t(i))).cause(), tk::Cause::None);
    auto h = ReadPageBytes(fd_, 0);
    EXPECT_EQ(tk::coding::GetLe32(h.data()), 1u);      // the root stays page 1
    EXPECT_EQ(tk::coding::GetLe32(h.data() + 4), 4u);  // pages 2 and 3 were appended
    auto root = ReadPageBytes(fd_, 1);
    EXPECT_EQ(tk::coding::GetLe16(root.data()), 2);
    EXPECT_EQ(tk::coding::GetLe32(root.data() + 4), 2u);
    EXPECT_EQ(tk::coding::GetLe32(root.data() + 44), 3u);
    EXPECT_EQ(tk::coding::GetLe16(ReadPageBytes(fd_, 2).data()), 6);
    EXPECT_EQ(tk::coding::GetLe16(ReadPageBytes(fd_, 3).data()), 7);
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
        ASSERT_EQ((tree.Insert(cursor, U(c.key), 0x01020304u)).cause(), tk::Cause::None);
        std::vector<uint8_t> want(kPageSize, 0);
        want[0] = 1;
        want[8] = 0x04, want[9] = 0x03, want[10] = 0x02, want[11] = 0x01;
        std::memcpy(&want[12], c.key.data(), c.key.size());
        EXPECT_EQ(ReadPageBytes(fd_, 1), want) << c.type;
        tk::os::CloseFile(fd_);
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
        std::snprintf(k, sizeof k, "2024%04d%06d", i / 100, i);
        ASSERT_EQ((tree.Insert(c, reinterpret_cast<uint8_t*>(k), uint32_t(i + 1))).cause(),
                  tk::Cause::None);
    }
    TreeStats stats;
    ASSERT_EQ((tree.Check(&stats)).cause(), tk::Cause::None);
    EXPECT_EQ(stats.keys, 20000u);
    EXPECT_LE(stats.depth, 5u);
    // Two keys per page, the payee key's width: still logarithmic.
    tk::os::FileHandle wide = ndxtest::CreateEmptyIndex(dir_.File("wide.ndx"), 'C', 240);
    Tree wideTree(wide, KeyKind::Character);
    std::string key(240, ' ');
    for (int i = 0; i < 3000; ++i) {
        std::snprintf(key.data(), 8, "%07d", i);
        key[7] = ' ';
        ASSERT_EQ((wideTree.Insert(c, U(key), uint32_t(i + 1))).cause(), tk::Cause::None);
    }
    ASSERT_EQ((wideTree.Check(&stats)).cause(), tk::Cause::None);
    EXPECT_LE(stats.depth, 14u);
    tk::os::CloseFile(wide);
}

TEST_F(NdxFile, CyclesAndTruncationAreReportedNotFollowed)
{
    ASSERT_NE(Make("cycle.ndx", 'C', 30), tk::os::kNoFile);
    Tree tree(fd_, KeyKind::Character);
    Cursor c;
    for (int i = 1; i <= 40; ++i)
        ASSERT_EQ((tree.Insert(c, U(Key30(i)), uint32_t(i))).cause(), tk::Cause::None);
    ASSERT_EQ((tree.ReadHeader()).cause(), tk::Cause::None);
    const uint32_t root = tree.header().root;
    // Point the root's first child back at the root.
    auto page = ReadPageBytes(fd_, root);
    tk::coding::PutLe32(page.data() + 4, root == 1 ? 2 : 1);
    auto child = tk::coding::GetLe32(page.data() + 4);
    auto childPage = ReadPageBytes(fd_, child);
    auto saved = childPage;
    tk::coding::PutLe32(childPage.data(), 1);         // a branch of one entry ...
    tk::coding::PutLe32(childPage.data() + 4, root);  // ... leading back to the root
    tk::coding::PutLe32(childPage.data() + 8, 0);
    ASSERT_EQ(tk::os::WriteAt(fd_, childPage.data(), 512, uint64_t(child) * 512), 512);
    ASSERT_EQ(tk::os::WriteAt(fd_, page.data(), 512, uint64_t(root) * 512), 512);
    EXPECT_EQ((tree.Top(c)).cause(), tk::Cause::Corrupt);
    SeekOutcome out;
    uint32_t found;
    EXPECT_EQ((tree.Find(c, U(Key30(1)), 30, 0, &out, &found)).cause(), tk::Cause::Corrupt);
    EXPECT_EQ((tree.Insert(c, U(Key30(0)), 99)).cause(), tk::Cause::Corrupt);
    EXPECT_EQ((tree.Check(nullptr)).cause(), tk::Cause::Corrupt);
    // A file cut short of the pages its header counts.
    ASSERT_EQ(tk::os::WriteAt(fd_, saved.data(), 512, uint64_t(child) * 512), 512);
    ASSERT_EQ(tk::os::SetFileSize(fd_, 512 * 2), 0);
    EXPECT_NE(tree.Check(nullptr), Status::Ok());
    EXPECT_NE(tree.Bottom(c), Status::Ok());
}

TEST_F(NdxFile, AHeaderCountingPagesTheFileLacksStopsSplits)
{
    ASSERT_NE(Make("count.ndx", 'C', 30), tk::os::kNoFile);
    Tree tree(fd_, KeyKind::Character);
    Cursor c;
    for (int i = 1; i <= 12; ++i)
        ASSERT_EQ((tree.Insert(c, U(Key30(i)), uint32_t(i))).cause(), tk::Cause::None);
    auto h = ReadPageBytes(fd_, 0);
    tk::coding::PutLe32(h.data() + 4, 100000);  // far beyond the two pages there are
    ASSERT_EQ(tk::os::WriteAt(fd_, h.data(), 512, 0), 512);
    EXPECT_EQ((tree.Insert(c, U(Key30(13)), 13)).cause(), tk::Cause::Corrupt);  // needs a new page
    EXPECT_EQ(tk::os::FileSize(fd_), 1024);
    TreeStats stats;
    ASSERT_EQ((tree.Check(&stats)).cause(), tk::Cause::None);
    EXPECT_EQ(stats.keys, 12u);
    // A header counting fewer pages than the file: new pages still go after the last.
    tk::coding::PutLe32(h.data() + 4, 1);
    tk::coding::PutLe32(h.data() + 0, 1);
    ASSERT_EQ(tk::os::WriteAt(fd_, h.data(), 512, 0), 512);
    EXPECT_EQ((tree.ReadHeader()).cause(), tk::Cause::Corrupt);  // root 1 is not below next page 1
}

// A reader whose header was read before another process split a page meets pointers
// to pages its header does not count yet: they are in the file, so it follows them.
TEST_F(NdxFile, PagesAppendedAfterTheHeaderWasReadAreFollowed)
{
    ASSERT_NE(Make("grown.ndx", 'C', 30), tk::os::kNoFile);
    Tree tree(fd_, KeyKind::Character);
    Cursor c;
    for (int i = 1; i <= 13; ++i)
        ASSERT_EQ((tree.Insert(c, U(Key30(i)), uint32_t(i))).cause(), tk::Cause::None);
    auto h = ReadPageBytes(fd_, 0);
    ASSERT_EQ(tk::coding::GetLe32(h.data() + 4), 4u);
    tk::coding::PutLe32(h.data() + 4, 2);  // the count as it stood before the root split
    ASSERT_EQ(tk::os::WriteAt(fd_, h.data(), 512, 0), 512);
    TreeStats stats;
    ASSERT_EQ((tree.Check(&stats)).cause(), tk::Cause::None);
    EXPECT_EQ(stats.keys, 13u);
    SeekOutcome out;
    uint32_t found = 0;
    ASSERT_EQ((tree.Find(c, U(Key30(13)), 30, 0, &out, &found)).cause(), tk::Cause::None);
    EXPECT_EQ(found, 13u);
    ASSERT_EQ((tree.Insert(c, U(Key30(14)), 14)).cause(),
              tk::Cause::None);  // and writes after the file's end
    ASSERT_EQ((tree.Check(&stats)).cause(), tk::Cause::None);
    EXPECT_EQ(stats.keys, 14u);
}

// Files deepened one level per split along their right edge, as an older split rule
// left them, have paths of hundreds of pages; no fixed path limit may cut them.
TEST_F(NdxFile, DegenerateDeepTreesAreWalkedAndMaintained)
{
    const int levels = 400;
    const uint16_t es = 40;
    std::string path = dir_.File("deep.ndx");
    fd_ = tk::os::OpenIndexFile(path.c_str(), 1, true);
    ASSERT_NE(fd_, tk::os::kNoFile);
    Header h = Header::ForNew('C', 30, "K");
    h.root = 1;
    h.nextPage = uint32_t(2 * levels + 2);
    uint8_t hp[kPageSize];
    EncodeHeader(h, std::span<uint8_t, kPageSize>(hp, kPageSize));
    ASSERT_EQ(tk::os::WriteAt(fd_, hp, kPageSize, 0), int64_t(kPageSize));
    auto put = [&](const Page& p) {
        ASSERT_EQ(tk::os::WriteAt(fd_, p.bytes, kPageSize, uint64_t(p.number) * kPageSize),
                  int64_t(kPageSize));
    };
    for (int i = 0; i < levels; ++i) {
        Page branch, leaf;
        branch.number = uint32_t(1 + 2 * i);
        leaf.number = uint32_t(2 + 2 * i);
        branch.SetCount(1);
        tk::coding::PutLe32(branch.Entry(0, es), leaf.number);
        std::memcpy(branch.Entry(0, es) + 8, Key30(i).data(), 30);
        branch.SetRightMost(i + 1 < levels ? uint32_t(3 + 2 * i) : uint32_t(2 * levels + 1), es);
        leaf.SetCount(1);
        tk::coding::PutLe32(leaf.Entry(0, es) + 4, uint32_t(i + 1));
        std::memcpy(leaf.Entry(0, es) + 8, Key30(i).data(), 30);
        ASSERT_NO_FATAL_FAILURE(put(branch));
        ASSERT_NO_FATAL_FAILURE(put(leaf));
    }
    Page last;
    last.number = uint32_t(2 * levels + 1);
    last.SetCount(1);
    tk::coding::PutLe32(last.Entry(0, es) + 4, uint32_t(levels + 1));
    std::memcpy(last.Entry(0, es) + 8, Key30(levels).data(), 30);
    ASSERT_NO_FATAL_FAILURE(put(last));

    Tree tree(fd_, KeyKind::Character);
    TreeStats stats;
    ASSERT_EQ((tree.Check(&stats)).cause(), tk::Cause::None);
    EXPECT_EQ(stats.depth, uint32_t(levels + 1));
    Cursor c;
    ASSERT_EQ((tree.Top(c)).cause(), tk::Cause::None);
    int walked = 1;
    SkipOutcome out;
    while (tree.Skip(c, 1, &out) == Status::Ok() && out == SkipOutcome::Moved) ++walked;
    EXPECT_EQ(walked, levels + 1);
    SeekOutcome where;
    uint32_t found;
    ASSERT_EQ((tree.Find(c, U(Key30(levels)), 30, 0, &where, &found)).cause(), tk::Cause::None);
    EXPECT_EQ(found, uint32_t(levels + 1));
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ((tree.Insert(c, U(Key30(levels + 1 + i)), uint32_t(levels + 2 + i))).cause(),
                  tk::Cause::None);
    ASSERT_EQ((tree.Remove(c, U(Key30(3)), 4)).cause(), tk::Cause::None);
    ASSERT_EQ((tree.Check(&stats)).cause(), tk::Cause::None);
    EXPECT_EQ(stats.keys, uint64_t(levels + 50));
}

TEST_F(NdxFile, FailedWritesAreReported)
{
    std::string path = dir_.File("ro.ndx");
    ASSERT_NE(Make("ro.ndx", 'C', 30), tk::os::kNoFile);
    tk::os::FileHandle ro = tk::os::OpenIndexFile(path.c_str(), 3, false);
    ASSERT_NE(ro, tk::os::kNoFile);
    Tree tree(ro, KeyKind::Character);
    Cursor c;
    EXPECT_EQ((tree.Insert(c, U(Key30(1)), 1)).cause(), tk::Cause::Io);
    BulkLoader loader(ro, Header::ForNew('C', 30, "K"));
    EXPECT_EQ((loader.Finish()).cause(), tk::Cause::Io);
    tk::os::CloseFile(ro);
}

TEST_F(NdxFile, UpdateOfAMissingOldKeyStillInsertsTheNewOne)
{
    ASSERT_NE(Make("upd.ndx", 'C', 30), tk::os::kNoFile);
    Tree tree(fd_, KeyKind::Character);
    Cursor c;
    ASSERT_EQ((tree.Insert(c, U(Key30(1)), 1)).cause(), tk::Cause::None);
    EXPECT_EQ((tree.Update(c, 2, U(Key30(7)), U(Key30(8)))).cause(), tk::Cause::NotFound);
    SeekOutcome out;
    uint32_t found = 0;
    ASSERT_EQ((tree.Find(c, U(Key30(8)), 30, 2, &out, &found)).cause(), tk::Cause::None);
    EXPECT_EQ(out, SeekOutcome::Found);
    EXPECT_EQ(found, 2u);
    EXPECT_EQ((tree.Update(c, 2, U(Key30(8)), U(Key30(8)))).cause(),
              tk::Cause::None);  // unchanged key
    EXPECT_EQ((tree.Update(c, 3, U(Key30(9)), U(Key30(9)))).cause(), tk::Cause::NotFound);
    TreeStats stats;
    ASSERT_EQ((tree.Check(&stats)).cause(), tk::Cause::None);
    EXPECT_EQ(stats.keys, 3u);
}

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
