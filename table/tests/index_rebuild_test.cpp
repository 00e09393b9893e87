// Rebuilds that go through work files, and two processes appending to one table
// with its indexes open.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "index/index_block.h"
#include "index_fixture.h"
#include "table_api/index_engines.h"

namespace {

using idxtest::Append;
using idxtest::Field;
using idxtest::Txn;
using idxtest::Walk;

// Computes the order an index should give without using the index: it reads records 1 to the
// record count by number, joins the text of field `a` with that of `b` when `b` is not null, and
// sorts by it. The sort has to be stable, so that records with equal keys keep rising record
// numbers. It moves the table's position; Walk is unaffected, since it starts from IndexTop.
std::vector<int32_t> ExpectedOrder(DbfTable* t, const char* a, const char* b)
{
    std::vector<std::pair<std::string, int32_t>> rows;
    for (int32_t r = 1; r <= DbfReccount(t); ++r) {
        EXPECT_EQ(DbfGo(t, r), r);
        rows.emplace_back(Field(t, a) + (b ? Field(t, b) : std::string()), r);
    }
    std::stable_sort(rows.begin(), rows.end(), [](auto& x, auto& y) { return x.first < y.first; });
    std::vector<int32_t> order;
    for (auto& row : rows) order.push_back(row.second);
    return order;
}

// Reports failure as a bool because it runs in a forked child, where a failed gtest assertion
// would be recorded only in the child's memory. Every record gets NUM 1 and the same date; only
// the payee varies.
bool FillAndWrite(DbfTable* t, const char* payee)
{
    DbfClearRecBuf(t);
    double num = 1;
    return FldRefReplaceNum(t, "NUM", &num) == 0 && FldRefReplace(t, "PAYEE", payee) == 0 &&
           FldRefReplace(t, "DATE", "20240101") == 0 && DbfWriteRec(t, 0) == 0;
}

// Counts directory entries without descending, so a work file left behind shows up as one too
// many.
size_t FilesIn(const std::string& dir)
{
    return size_t(std::distance(std::filesystem::directory_iterator(dir),
                                std::filesystem::directory_iterator()));
}

TEST(IndexRebuild, LargeKeysGoThroughWorkFilesBesideTheIndex)
{
    tktest::TempDir dir;
    DbfTable* t = tktest::CreateTable(dir / "BIG.DBF", idxtest::CheckbookFields());
    ASSERT_NE(t, nullptr);
    // 7919 shares no factor with 3000, so the payees are a permutation of 0 to 2999 in scattered
    // order: i = 1 gives 01919, i = 2 gives 00838. NUM repeats every 50 records under one date,
    // which gives the second index 60 equal keys per number.
    for (int i = 0; i < 3000; ++i) {
        char payee[32];
        std::snprintf(payee, sizeof payee, "PAYEE %05d", (i * 7919) % 3000);
        ASSERT_NO_FATAL_FAILURE(Append(t, Txn{i % 50, "20240101", payee, 1.0, " "}));
    }
    // A directory apart from the table's, so that the counts below cover index and work files
    // only.
    std::filesystem::create_directory(dir / "idx");
    // 8 KB of 244-byte entries per run: about a hundred runs for 3000 records.
    const size_t old = tk::index::SetRebuildSortBudget(8192);
    ASSERT_EQ(IndexCreate(t, (dir / "idx/PAYEE").c_str(), "PAYEE", 0), 0);
    EXPECT_EQ(FilesIn(dir / "idx"), 1u);
    EXPECT_EQ(Walk(t), ExpectedOrder(t, "PAYEE", nullptr));
    ASSERT_EQ(IndexCreate(t, (dir / "idx/NUM").c_str(), "STR(NUM,6,0)+DTOS(DATE)", 0), 1);
    EXPECT_EQ(Walk(t), ExpectedOrder(t, "NUM", "DATE"));  // equal keys in record order
    ASSERT_EQ(IndexReindex(t, 0), 0);
    // Creating slot 1 made it current, as the walk above relies on; slot 0 must be selected again
    // before its order can be walked.
    IndexSetCurrent(t, 0);
    EXPECT_EQ(Walk(t), ExpectedOrder(t, "PAYEE", nullptr));
    EXPECT_EQ(FilesIn(dir / "idx"), 2u);
    tk::ndx::TreeStats stats;
    ASSERT_EQ((idxtest::TreeOf(t, 0).Check(&stats)).cause(), tk::Cause::None);
    EXPECT_EQ(stats.keys, 3000u);
    // Halving with rounding up gives the levels: 1500, 750, 375, 188, 94, 47, 24, 12, 6, 3, 2, 1.
    EXPECT_EQ(stats.depth, 12u);  // 2 keys per page, full pages: ceil(log2(3000)) + 0
    // The budget is not tied to the table, so the old value is put back for later rebuilds.
    tk::index::SetRebuildSortBudget(old);
    DbfClose(t);
}

// A disk that fills up during a build: the create reports it and leaves no index.
// The child process gets a file size limit, under which writes fail as on a full disk.
TEST(IndexRebuild, AFullDiskFailsTheBuildAndLeavesNoIndex)
{
    tktest::TempDir dir;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child leaves only through _exit, which runs no destructors and never returns to the test
    // runner; each step has its own exit code.
    if (pid == 0) {
        DbfTable* t = tktest::CreateTable(dir / "FULL.DBF", idxtest::CheckbookFields());
        if (t == nullptr) _exit(10);
        // The records must be written before the limit is set: 400 of them at 344 bytes of fields
        // come to more than 137,000 bytes, past the 64 KB allowed later.
        for (int i = 0; i < 400; ++i) {
            char payee[32];
            std::snprintf(payee, sizeof payee, "P%05d", i);
            if (!FillAndWrite(t, payee)) _exit(11);
        }
        // By default SIGXFSZ ends the process; ignored, it lets the write return an error that the
        // build can report.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {
            64 * 1024, 64 * 1024
        };
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(12);
        // 400 keys of 240 bytes need some 100 KB of pages.
        if (IndexCreate(t, (dir / "PAYEE").c_str(), "PAYEE", 0) != TK_ERR_INDEX_WRITE) _exit(13);
        if (std::filesystem::exists(dir / "PAYEE.Ndx")) _exit(14);
        // Result 0 also shows that the failed create kept no slot.
        if (IndexCreate(t, (dir / "NUM").c_str(), "NUM", 0) != 0) _exit(15);  // small enough
        if (IndexReindex(t, 0) != 0) _exit(16);
        DbfClose(t);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Both processes append with the three checkbook indexes open; every index must end
// up with every record exactly once, in key order.
TEST(IndexRebuild, TwoProcessesAppendingKeepTheIndexesSound)
{
    tktest::TempDir dir;
    {
        // The table is closed again before the forks, so each child works through handles it
        // opened itself.
        DbfTable* t = tktest::CreateTable(dir / "SHARED.DBF", idxtest::CheckbookFields());
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(IndexCreate(t, (dir / "PAYEE").c_str(), "PAYEE", 0), 0);
        ASSERT_EQ(IndexCreate(t, (dir / "DATE").c_str(), "DTOS(DATE)+STR(NUM,6,0)", 0), 1);
        ASSERT_EQ(IndexCreate(t, (dir / "NUMBER").c_str(), "STR(NUM,6,0)+DTOS(DATE)", 0), 2);
        DbfClose(t);
    }
    auto writer = [&](int which) {
        int16_t status = 0;
        DbfTable* t = DbfOpen((dir / "SHARED.DBF").c_str(), TK_OPEN_SHARED, &status);
        if (t == nullptr) return 10;
        for (const char* name : {"PAYEE", "DATE", "NUMBER"})
            if (IndexOpen(t, (dir / name).c_str(), 0) < 0) return 11;
        // 37 shares no factor with 250, so each writer's payees are distinct, and the W1 or W2
        // prefix keeps the two sets apart. NUM runs from 1000 to 1249 and from 2000 to 2249.
        for (int i = 0; i < 250; ++i) {
            char payee[32];
            std::snprintf(payee, sizeof payee, "W%d-%04d", which, (i * 37) % 250);
            char date[16];
            std::snprintf(date, sizeof date, "2024%02d%02d", 1 + i % 12, 1 + i % 28);
            DbfClearRecBuf(t);
            double num = which * 1000 + i;
            if (FldRefReplaceNum(t, "NUM", &num) || FldRefReplace(t, "DATE", date) ||
                FldRefReplace(t, "PAYEE", payee) || DbfWriteRec(t, 0) != 0)
                return 12;
        }
        DbfClose(t);
        return 0;
    };
    std::vector<pid_t> children;
    // Both children are started before either is waited for, so that their appends can overlap.
    for (int w = 1; w <= 2; ++w) {
        pid_t pid = fork();
        if (pid == 0) _exit(writer(w));
        ASSERT_GT(pid, 0);
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    int16_t status = 0;
    DbfTable* t = DbfOpen((dir / "SHARED.DBF").c_str(), TK_OPEN_SHARED, &status);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(DbfReccount(t), 500);
    ASSERT_EQ(IndexOpen(t, (dir / "PAYEE").c_str(), 0), 0);
    ASSERT_EQ(IndexOpen(t, (dir / "DATE").c_str(), 0), 1);
    ASSERT_EQ(IndexOpen(t, (dir / "NUMBER").c_str(), 0), 2);
    // Row s names the fields of slot s's key in key order, so it depends on the indexes being
    // opened in the order above.
    const char* keys[3][2] = {{"PAYEE", nullptr}, {"DATE", "NUM"}, {"NUM", "DATE"}};
    for (int16_t s = 0; s < 3; ++s) {
        tk::ndx::TreeStats stats;
        ASSERT_EQ((idxtest::TreeOf(t, s).Check(&stats)).cause(), tk::Cause::None);
        EXPECT_EQ(stats.keys, 500u);
        ASSERT_EQ(IndexSetCurrent(t, s), 0);
        auto order = Walk(t);
        auto want = ExpectedOrder(t, keys[s][0], keys[s][1]);
        // Sorted copies compare which records are present regardless of order: a record missing or
        // indexed twice makes them differ.
        std::vector<int32_t> sortedOrder = order, sortedWant = want;
        std::sort(sortedOrder.begin(), sortedOrder.end());
        std::sort(sortedWant.begin(), sortedWant.end());
        EXPECT_EQ(sortedOrder, sortedWant) << s;  // every record exactly once
        if (s == 0) {
            EXPECT_EQ(order, want);  // payees are unique
        }
    }
    DbfClose(t);
}

}  // namespace
