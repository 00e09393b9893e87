// What both index kinds must do alike: a long skip in a shared mode goes by the record
// count the file has now; a rebuild that fails leaves the index as it was, for this
// handle and for every other that has it open; a seek under SET DELETED that passes
// over deleted records checks the live record's key as the index orders keys.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "index/index_block.h"
#include "os_fixture.h"
#include "table_fixture.h"
#include "temp_dir.h"

namespace {

using tktest::GetField;

class BothKinds : public ::testing::TestWithParam<int16_t> {
protected:
    void TearDown() override { DbfSetDeleted(0); }

    std::string Index(const std::string& dir) const
    {
        return dir + (GetParam() == TK_INDEX_NTX ? "/K.Ntx" : "/K.Ndx");
    }
    // A table of `records` records in `dir`: NAME "K<n>" in falling order of n, AMT n,
    // with an index of `key` on it; closed again.
    void MakeTable(const std::string& dir, int records, const char* key) const
    {
        DbfTable* t = tktest::CreateTable(dir + "/T.DBF", tktest::SampleFields());
        ASSERT_NE(t, nullptr);
        for (int i = 1; i <= records; ++i) ASSERT_NO_FATAL_FAILURE(Add(t, records + 1 - i));
        ASSERT_EQ(IndexCreate(t, Index(dir).c_str(), key, GetParam()), 0);
        ASSERT_EQ(DbfClose(t), 0);
    }
    static void Add(DbfTable* t, int n)
    {
        char name[16];
        std::snprintf(name, sizeof name, "K%06d", n);
        DbfClearRecBuf(t);
        tktest::PutField(t, 0, name);
        const double amount = n;
        ASSERT_EQ(FldRefReplaceNum(t, "AMT", &amount), 0);
        ASSERT_EQ(DbfWriteRec(t, 0), 0);
    }
    DbfTable* OpenIndexed(const std::string& dir, int16_t mode = TK_OPEN_SHARED) const
    {
        int16_t status = 1;
        DbfTable* t = DbfOpen((dir + "/T.DBF").c_str(), mode, &status);
        if (t != nullptr && IndexOpen(t, Index(dir).c_str(), GetParam()) != 0) {
            DbfClose(t);
            return nullptr;
        }
        return t;
    }
    // The names in the index's order.
    static std::vector<std::string> Walk(DbfTable* t)
    {
        std::vector<std::string> names;
        for (int16_t s = IndexTop(t); s == 0; s = IndexSkip(t, 1)) names.push_back(GetField(t, 0));
        return names;
    }
};

double Amount(DbfTable* t)
{
    return std::stod(GetField(t, 1));
}

// Handle A stands at the top when handle B appends ten records: a skip of 12 is less
// than the count the file has now, so it moves 12 keys.
TEST_P(BothKinds, ALongSkipGoesByTheCountTheFileHasNow)
{
    tktest::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(MakeTable(dir.path(), 0, "AMT"));
    DbfTable* a = OpenIndexed(dir.path());
    DbfTable* b = OpenIndexed(dir.path());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (int n = 1; n <= 10; ++n) ASSERT_NO_FATAL_FAILURE(Add(a, n));
    ASSERT_EQ(IndexTop(a), 0);
    EXPECT_EQ(Amount(a), 1.0);
    for (int n = 11; n <= 20; ++n) ASSERT_NO_FATAL_FAILURE(Add(b, n));
    EXPECT_EQ(DbfSkip(a, 12), TK_SKIP_MOVED);
    EXPECT_EQ(Amount(a), 13.0);
    EXPECT_EQ(DbfSkip(a, -20), TK_SKIP_TOP);
    EXPECT_EQ(Amount(a), 1.0);
    EXPECT_EQ(DbfSkip(a, 20), TK_SKIP_BOTTOM);
    EXPECT_EQ(Amount(a), 20.0);
    DbfClose(b);
    DbfClose(a);
}

// A failed reindex on handle A, made to fail by `fail` and then allowed by `allow`
// (the table may hold records the index lacks, as when they were appended without it):
// the index file keeps its bytes, A, handle B (which had it open all along) and a new
// handle walk the old keys, and no work file is left.  The reindex that follows
// reaches B through the file B has open.  Returns 0 or the number of the failed check.
int FailedReindexKeepsTheIndex(const BothKinds& kinds, const std::string& dir,
                               const std::function<bool()>& fail,
                               const std::function<void()>& allow)
{
    DbfTable* a = nullptr;
    DbfTable* b = nullptr;
    {
        int16_t status = 1;
        a = DbfOpen((dir + "/T.DBF").c_str(), TK_OPEN_SHARED, &status);
        b = DbfOpen((dir + "/T.DBF").c_str(), TK_OPEN_SHARED, &status);
        const std::string index =
            kinds.GetParam() == TK_INDEX_NTX ? dir + "/K.Ntx" : dir + "/K.Ndx";
        if (a == nullptr || b == nullptr || IndexOpen(a, index.c_str(), kinds.GetParam()) != 0 ||
            IndexOpen(b, index.c_str(), kinds.GetParam()) != 0)
            return 1;
    }
    auto walk = [](DbfTable* t) {
        std::vector<std::string> names;
        for (int16_t s = IndexTop(t); s == 0; s = IndexSkip(t, 1)) names.push_back(GetField(t, 0));
        return names;
    };
    const std::vector<std::string> keys = walk(b);
    if (keys.empty()) return 2;
    const std::string path = kinds.GetParam() == TK_INDEX_NTX ? dir + "/K.Ntx" : dir + "/K.Ndx";
    const std::vector<uint8_t> before = tktest::ReadBytes(path);
    const auto files = std::distance(std::filesystem::directory_iterator(dir),
                                     std::filesystem::directory_iterator());
    if (!fail()) return 3;
    const int16_t failed = IndexReindex(a, 0);
    allow();
    if (failed != TK_ERR_INDEX_WRITE) return 4;
    if (tktest::ReadBytes(path) != before) return 5;
    if (walk(b) != keys) return 6;
    if (walk(a) != keys) return 7;
    int16_t status = 1;
    DbfTable* c = DbfOpen((dir + "/T.DBF").c_str(), TK_OPEN_READONLY, &status);
    if (c == nullptr || IndexOpen(c, path.c_str(), kinds.GetParam()) != 0) return 8;
    if (walk(c) != keys) return 9;
    DbfClose(c);
    if (std::distance(std::filesystem::directory_iterator(dir),
                      std::filesystem::directory_iterator()) != files)
        return 10;
    // Allowed again, the reindex rebuilds the file B has open.
    if (IndexReindex(a, 0) != 0) return 11;
    const std::vector<std::string> rebuilt = walk(b);
    if (int32_t(rebuilt.size()) != DbfReccount(a) ||
        !std::is_sorted(rebuilt.begin(), rebuilt.end()))
        return 12;
    DbfClose(b);
    DbfClose(a);
    return 0;
}

// Under a file-size limit a little below the index's size, in a child process of its
// own (SIGXFSZ ignored, so writes past the limit fail with EFBIG).
TEST_P(BothKinds, AReindexFailedByAFileSizeLimitLeavesTheIndexAsItWas)
{
    tktest::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(MakeTable(dir.path(), 20000, "NAME"));
    const auto size = std::filesystem::file_size(Index(dir.path()));
    Child child([&](Child&) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit old {};
        getrlimit(RLIMIT_FSIZE, &old);
        return FailedReindexKeepsTheIndex(
            *this, dir.path(),
            [&] {
                struct rlimit limit = old;
                limit.rlim_cur = rlim_t(size - 4096);
                return setrlimit(RLIMIT_FSIZE, &limit) == 0;
            },
            [&] { setrlimit(RLIMIT_FSIZE, &old); });
    });
    EXPECT_EQ(child.Wait(), 0);
}

// On a small file system that has been filled up.  Mounting one needs the right to
// mount; without it the test is skipped.
TEST_P(BothKinds, AReindexOnAFullFileSystemLeavesTheIndexAsItWas)
{
    tktest::TempDir dir;
    const std::string small = dir / "small";
    std::filesystem::create_directory(small);
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=2m") != 0)
        GTEST_SKIP() << "no small file system can be mounted here (" << errno << ")";
    struct Unmount {
        std::string at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{small};
    ASSERT_NO_FATAL_FAILURE(MakeTable(small, 5000, "NAME"));
    {
        // Records appended without the index: its rebuild needs more room than it has.
        int16_t status = 1;
        DbfTable* t = DbfOpen((small + "/T.DBF").c_str(), TK_OPEN_SHARED, &status);
        ASSERT_NE(t, nullptr);
        for (int n = 5001; n <= 6000; ++n) ASSERT_NO_FATAL_FAILURE(Add(t, n));
        DbfClose(t);
    }
    const std::string filler = small + "/FILLER";
    const int result = FailedReindexKeepsTheIndex(
        *this, small,
        [&] {
            std::FILE* f = std::fopen(filler.c_str(), "wb");
            if (f == nullptr) return false;
            const std::vector<char> block(4096, 0);
            while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
            }
            std::fclose(f);
            return true;
        },
        [&] { std::filesystem::remove(filler); });
    EXPECT_EQ(result, 0);
}

// SET DELETED: a seek that finds a deleted record goes on to the next live one and
// reports whether its key still matches, for character and numeric keys alike.
TEST_P(BothKinds, ASeekPastDeletedRecordsChecksTheLiveKeyAsTheIndexOrdersKeys)
{
    tktest::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(MakeTable(dir.path(), 0, "AMT"));
    DbfTable* t = OpenIndexed(dir.path(), TK_OPEN_EXCLUSIVE);
    ASSERT_NE(t, nullptr);
    for (int n : {5, 5, 5, 7}) ASSERT_NO_FATAL_FAILURE(Add(t, n));
    ASSERT_EQ(IndexCreate(t, (dir / "NAMES").c_str(), "NAME", GetParam()), 1);
    ASSERT_EQ(IndexSetCurrent(t, 0), 0);
    for (int32_t r : {1, 2}) {
        ASSERT_EQ(DbfGo(t, r), r);
        ASSERT_EQ(DbfDelete(t, r), 0);
    }
    DbfSetDeleted(1);
    const double five = 5, six = 6;
    const bool ntx = GetParam() == TK_INDEX_NTX;
    auto seekNumber = [&](const double& value, const char* text) {
        return ntx ? DbfSeek(t, text) : DbfSeek(t, &value);
    };
    EXPECT_EQ(seekNumber(five, "5"), TK_SEEK_FOUND);
    EXPECT_EQ(DbfRecno(t), 3);
    EXPECT_EQ(seekNumber(six, "6"), TK_SEEK_NEXT_GREATER);
    EXPECT_EQ(DbfRecno(t), 4);
    ASSERT_EQ(DbfGo(t, 3), 3);
    ASSERT_EQ(DbfDelete(t, 3), 0);
    EXPECT_EQ(seekNumber(five, "5"), TK_SEEK_NEXT_GREATER);
    EXPECT_EQ(DbfRecno(t), 4);

    ASSERT_EQ(IndexSetCurrent(t, 1), 0);
    EXPECT_EQ(DbfSeek(t, "K000005"), TK_SEEK_NEXT_GREATER);  // every K000005 is deleted
    EXPECT_EQ(DbfRecno(t), 4);
    EXPECT_EQ(DbfSeek(t, "K00000"), TK_SEEK_FOUND_SHORTER);
    EXPECT_EQ(DbfRecno(t), 4);
    DbfClose(t);
}

// Whether another descriptor of `path` sees the index's write byte locked.
bool WriteByteLocked(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = off_t((uint64_t(1) << 62) - 16);
    probe.l_len = 1;
    const bool locked = fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    close(fd);
    return locked;
}

// A hold of the index's writes spans the key changes made under it: they leave the
// write byte locked until the hold is released.
TEST_P(BothKinds, HeldWritesStayLockedAcrossKeyChanges)
{
    tktest::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(MakeTable(dir.path(), 3, "NAME"));
    DbfTable* t = OpenIndexed(dir.path());
    ASSERT_NE(t, nullptr);
    IndexBlock& block = *t->indexes[0];
    EXPECT_FALSE(WriteByteLocked(Index(dir.path())));
    ASSERT_EQ(block.engine->HoldWrites(t, block).code(), 0);
    ASSERT_EQ(block.engine->HoldWrites(t, block).code(), 0);  // holds nest
    ASSERT_NO_FATAL_FAILURE(Add(t, 4));
    ASSERT_NO_FATAL_FAILURE(Add(t, 5));
    EXPECT_TRUE(WriteByteLocked(Index(dir.path())));
    block.engine->ReleaseWrites();
    EXPECT_TRUE(WriteByteLocked(Index(dir.path())));
    block.engine->ReleaseWrites();
    EXPECT_FALSE(WriteByteLocked(Index(dir.path())));
    EXPECT_EQ(Walk(t).size(), 5u);
    DbfClose(t);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BothKinds, ::testing::Values(TK_INDEX_NDX, TK_INDEX_NTX),
                         [](const auto& info) {
                             return info.param == TK_INDEX_NTX ? "Ntx" : "Ndx";
                         });

}  // namespace
