// .NDX files that other writers or failures left behind: cycles and truncation
// refused without a hang, headers that count pages the file lacks, pages appended after
// the header was read, degenerate deep trees, failed writes reported.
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
    ASSERT_TRUE(tk::os::SetFileSize(fd_, 512 * 2).ok());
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
    (void)tk::os::CloseFile(ro);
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

}  // namespace
