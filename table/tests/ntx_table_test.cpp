// .NTX indexes on real tables through the C interface: create, open, the three seeks,
// walks both ways, and every record write and append keeping them in step, beside
// .NDX indexes on the same table.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "index_fixture.h"
#include "ntx_test_util.h"
#include "table_fixture.h"

namespace {

using idxtest::Walk;
using tk::ntx::TreeStats;

class NtxTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        table_ = tktest::CreateTable(
            dir_ / "T.DBF", {tktest::Field("KEY", 'C', 10), tktest::Field("AMT", 'N', 10, 2),
                             tktest::Field("DAY", 'D', 8), tktest::Field("NOTE", 'C', 20)});
        ASSERT_NE(table_, nullptr);
        DbfSetDeleted(0);
        SetPadding(0);
    }
    void TearDown() override
    {
        if (table_) DbfClose(table_);
        DbfSetDeleted(0);
        SetPadding(0);
    }

    void Put(const std::string& key, double amount = 0, const char* day = "20240101")
    {
        DbfClearRecBuf(table_);
        ASSERT_EQ(FldRefReplace(table_, "KEY", key.c_str()), 0);
        if (FldRef(table_, "AMT") < 0) return;
        ASSERT_EQ(FldRefReplaceNum(table_, "AMT", &amount), 0);
        ASSERT_EQ(FldRefReplace(table_, "DAY", day), 0);
    }
    void Append(const std::string& key, double amount = 0, const char* day = "20240101")
    {
        ASSERT_NO_FATAL_FAILURE(Put(key, amount, day));
        ASSERT_EQ(DbfWriteRec(table_, 0), 0);
    }
    std::string Key(int32_t r)
    {
        EXPECT_EQ(DbfGo(table_, r), r);
        return idxtest::Field(table_, "KEY");
    }
    // The record numbers in the order of `less` on the records, ties by number.
    template <class Less>
    std::vector<int32_t> Expected(Less less)
    {
        std::vector<int32_t> order;
        for (int32_t r = 1; r <= DbfReccount(table_); ++r) order.push_back(r);
        std::stable_sort(order.begin(), order.end(), less);
        return order;
    }
    std::vector<int32_t> ByKey()
    {
        std::vector<std::string> keys(size_t(DbfReccount(table_)) + 1);
        for (int32_t r = 1; r <= DbfReccount(table_); ++r) keys[size_t(r)] = Key(r);
        return Expected([&](int32_t a, int32_t b) { return keys[size_t(a)] < keys[size_t(b)]; });
    }
    void ExpectSound(int16_t slot)
    {
        TreeStats stats;
        ASSERT_EQ(ntxtest::TreeOf(table_, slot).Check(&stats).cause(), tk::Cause::None);
        EXPECT_EQ(stats.keys, uint64_t(DbfReccount(table_)));
        EXPECT_TRUE(stats.leavesLevel);
        EXPECT_TRUE(stats.shaped);
    }
    void ExpectWalks(int16_t slot, const std::vector<int32_t>& want)
    {
        ASSERT_EQ(IndexSetCurrent(table_, slot), 0);
        EXPECT_EQ(Walk(table_), want);
        auto back = Walk(table_, false);
        std::reverse(back.begin(), back.end());
        EXPECT_EQ(back, want);
    }

    // Walks both ways where equal keys may stand in any order (a rewritten record
    // follows the others of its key): the keys in order, every record once.
    void ExpectKeyOrder(int16_t slot, const std::vector<std::string>& keyOf)
    {
        std::vector<int32_t> all(size_t(DbfReccount(table_)));
        for (size_t i = 0; i < all.size(); ++i) all[i] = int32_t(i + 1);
        for (bool forward : {true, false}) {
            ASSERT_EQ(IndexSetCurrent(table_, slot), 0);
            std::vector<int32_t> walked = Walk(table_, forward);
            if (!forward) std::reverse(walked.begin(), walked.end());
            std::vector<std::string> keys;
            for (int32_t r : walked) keys.push_back(keyOf[size_t(r)]);
            EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << slot;
            std::sort(walked.begin(), walked.end());
            EXPECT_EQ(walked, all) << slot;
        }
    }

    tktest::TempDir dir_;
    DbfTable* table_ = nullptr;
};

std::string TenChars(int i)
{
    char text[16];
    std::snprintf(text, sizeof text, "K%09d", i);
    return text;
}

// Every present key of a rebuilt index of 3,000 ten-character keys is found; absent
// keys stand on the next greater key, prefixes on the first key that begins with them.
TEST_F(NtxTable, SeeksOverARebuiltIndex)
{
    std::mt19937 rng(7);
    std::vector<int> values;
    for (int i = 0; i < 3000; ++i) values.push_back(int(rng() % 1000000) * 2);
    for (int v : values) ASSERT_NO_FATAL_FAILURE(Append(TenChars(v)));
    ASSERT_EQ(IndexCreate(table_, (dir_ / "K.ntx").c_str(), "KEY", TK_INDEX_BY_NAME), 0);
    EXPECT_EQ(IndexType(table_, 0), TK_INDEX_NTX);
    EXPECT_EQ(IndexKeyLen(table_, 0), 10);
    ASSERT_NO_FATAL_FAILURE(ExpectSound(0));
    ASSERT_NO_FATAL_FAILURE(ExpectWalks(0, ByKey()));
    std::vector<int> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    for (int v : values) {
        ASSERT_EQ(DbfSeek(table_, TenChars(v).c_str()), TK_SEEK_FOUND) << v;
        ASSERT_EQ(idxtest::Field(table_, "KEY"), TenChars(v));
        auto next = std::upper_bound(sorted.begin(), sorted.end(), v);
        if (next == sorted.end()) continue;
        ASSERT_EQ(DbfSeek(table_, TenChars(v + 1).c_str()), TK_SEEK_NEXT_GREATER) << v;
        ASSERT_EQ(idxtest::Field(table_, "KEY"), TenChars(*next));
    }
    EXPECT_EQ(DbfSeek(table_, "K"), TK_SEEK_FOUND_SHORTER);
    EXPECT_EQ(idxtest::Field(table_, "KEY"), TenChars(sorted.front()));
    EXPECT_EQ(DbfSeek(table_, "Z"), TK_SEEK_LAST_KEY);
    EXPECT_EQ(idxtest::Field(table_, "KEY"), TenChars(sorted.back()));
    EXPECT_EQ(DbfSeek(table_, "A"), TK_SEEK_NEXT_GREATER);
    // A skip by the record count or more goes straight to an end.
    EXPECT_EQ(IndexSkip(table_, 3000), TK_SKIP_BOTTOM);
    EXPECT_EQ(idxtest::Field(table_, "KEY"), TenChars(sorted.back()));
    EXPECT_EQ(IndexSkip(table_, -2999), TK_SKIP_MOVED);
    EXPECT_EQ(idxtest::Field(table_, "KEY"), TenChars(sorted.front()));
    EXPECT_EQ(IndexSkip(table_, 2998), TK_SKIP_MOVED);
    EXPECT_EQ(IndexSkip(table_, -1000000), TK_SKIP_TOP);
    EXPECT_EQ(idxtest::Field(table_, "KEY"), TenChars(sorted.front()));
    // Padding on: a short key is blank-filled and found only as a whole key.
    SetPadding(1);
    EXPECT_EQ(DbfSeek(table_, "K"), TK_SEEK_NEXT_GREATER);
    EXPECT_EQ(DbfSeek(table_, TenChars(sorted[5]).c_str()), TK_SEEK_FOUND);
}

// The lowest keys rewritten to the highest, again and again, empty the first leaves:
// the tree borrows and merges, and no search ever meets an empty page.
TEST_F(NtxTable, RewritingTheLowestKeysKeepsTheTreeSound)
{
    for (int i = 0; i < 400; ++i) ASSERT_NO_FATAL_FAILURE(Append(TenChars(i)));
    ASSERT_EQ(IndexCreate(table_, (dir_ / "K").c_str(), "KEY", TK_INDEX_NTX), 0);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "K.Ntx"));
    for (int i = 0; i < 600; ++i) {
        ASSERT_EQ(IndexTop(table_), 0);
        const int32_t r = DbfRecno(table_);
        ASSERT_EQ(FldRefReplace(table_, "KEY", TenChars(1000 + i).c_str()), 0);
        ASSERT_EQ(DbfWriteRec(table_, r), 0);
        if (i % 100 == 99) {
            ASSERT_NO_FATAL_FAILURE(ExpectSound(0));
        }
    }
    ASSERT_NO_FATAL_FAILURE(ExpectWalks(0, ByKey()));
    for (int32_t r = 1; r <= DbfReccount(table_); ++r)
        ASSERT_EQ(DbfSeek(table_, Key(r).c_str()), TK_SEEK_FOUND) << r;
}

// Records appended several at once to an empty table with the index open all get
// their keys.
TEST_F(NtxTable, AppendingSeveralAtOnceToAnEmptyTable)
{
    ASSERT_EQ(IndexCreate(table_, (dir_ / "K.NTX").c_str(), "KEY", TK_INDEX_BY_NAME), 0);
    EXPECT_EQ(IndexTop(table_), TK_ERR_FAILED);
    EXPECT_EQ(IndexSkip(table_, 1), -110);
    EXPECT_EQ(DbfSeek(table_, "A"), TK_SEEK_LAST_KEY);
    ASSERT_GT(DbfAppendMultiple(table_, 5), 0);
    ASSERT_GT(DbfAppendMultiple(table_, 300), 0);
    ASSERT_NO_FATAL_FAILURE(ExpectSound(0));
    ASSERT_NO_FATAL_FAILURE(ExpectWalks(0, ByKey()));
    EXPECT_EQ(DbfSeek(table_, "          "), TK_SEEK_FOUND);
}

// With an .NTX and an .NDX on one table, every record write gives each index its own
// record's key: the key changes of one never load another record into the buffer.
TEST_F(NtxTable, KeyChangesLeaveTheRecordBufferAlone)
{
    std::mt19937 rng(3);
    for (int i = 0; i < 300; ++i) ASSERT_NO_FATAL_FAILURE(Append(TenChars(int(rng() % 500)), i));
    ASSERT_EQ(IndexCreate(table_, (dir_ / "K.ntx").c_str(), "KEY", TK_INDEX_NTX), 0);
    ASSERT_EQ(IndexCreate(table_, (dir_ / "N.ndx").c_str(), "NOTE+KEY", TK_INDEX_NDX), 1);
    for (int i = 0; i < 400; ++i) {
        const int32_t r = 1 + int32_t(rng() % 300);
        ASSERT_EQ(DbfGo(table_, r), r);
        ASSERT_EQ(FldRefReplace(table_, "KEY", TenChars(int(rng() % 500)).c_str()), 0);
        ASSERT_EQ(FldRefReplace(table_, "NOTE", TenChars(int(rng() % 50)).c_str()), 0);
        ASSERT_EQ(DbfWriteRec(table_, r), 0);
        if (i % 50 == 0) {
            ASSERT_NO_FATAL_FAILURE(Append(TenChars(int(rng() % 500))));
        }
    }
    ASSERT_NO_FATAL_FAILURE(ExpectSound(0));
    std::vector<std::string> keys(size_t(DbfReccount(table_)) + 1);
    std::vector<std::string> notes(keys.size());
    for (int32_t r = 1; r <= DbfReccount(table_); ++r) {
        ASSERT_EQ(DbfGo(table_, r), r);
        keys[size_t(r)] = idxtest::Field(table_, "KEY");
        notes[size_t(r)] = idxtest::Field(table_, "NOTE") + keys[size_t(r)];
    }
    ASSERT_NO_FATAL_FAILURE(ExpectKeyOrder(0, keys));
    ASSERT_NO_FATAL_FAILURE(ExpectKeyOrder(1, notes));
}

// A numeric key takes the width of its field and the ordered text form: negative,
// large and overflowing values keep their order, and a seek passes the number as text.
TEST_F(NtxTable, NumericKeysInOrder)
{
    const double amounts[] = {3, -5, -10, 100000, 0, -0.01, 1.5, -99999.99, 1234567.89, 42};
    for (double a : amounts) ASSERT_NO_FATAL_FAILURE(Append(TenChars(0), a));
    ASSERT_EQ(IndexCreate(table_, (dir_ / "A.ntx").c_str(), "AMT", TK_INDEX_NTX), 0);
    EXPECT_EQ(IndexKeyLen(table_, 0), 10);
    std::vector<double> stored(std::size(amounts) + 1);
    for (int32_t r = 1; r <= DbfReccount(table_); ++r) {
        ASSERT_EQ(DbfGo(table_, r), r);
        stored[size_t(r)] = FldRefValue(table_, "AMT");
    }
    ASSERT_NO_FATAL_FAILURE(ExpectWalks(
        0, Expected([&](int32_t a, int32_t b) { return stored[size_t(a)] < stored[size_t(b)]; })));
    EXPECT_EQ(DbfSeek(table_, "100000.00"), TK_SEEK_FOUND);
    EXPECT_EQ(FldRefValue(table_, "AMT"), 100000);
    EXPECT_EQ(DbfSeek(table_, "  -5"), TK_SEEK_FOUND);
    EXPECT_EQ(FldRefValue(table_, "AMT"), -5);
    EXPECT_EQ(DbfSeek(table_, "-7"), TK_SEEK_NEXT_GREATER);
    EXPECT_EQ(FldRefValue(table_, "AMT"), -5);
    EXPECT_EQ(DbfSeek(table_, "abc"), TK_ERR_NO_VALUE);
    SetPadding(1);
    EXPECT_EQ(DbfSeek(table_, "1.5"), TK_SEEK_FOUND);
    // Kept in step by writes too.
    double v = -20;
    ASSERT_EQ(DbfGo(table_, 1), 1);
    ASSERT_EQ(FldRefReplaceNum(table_, "AMT", &v), 0);
    ASSERT_EQ(DbfWriteRec(table_, 1), 0);
    EXPECT_EQ(DbfSeek(table_, "-20.00"), TK_SEEK_FOUND);
    EXPECT_EQ(DbfRecno(table_), 1);
    ASSERT_NO_FATAL_FAILURE(ExpectSound(0));

    // A computed key has the evaluator's width 8: values beyond it are stored as the
    // largest or smallest key that fits, and the order of the rest is kept.
    ASSERT_EQ(IndexCreate(table_, (dir_ / "B.ntx").c_str(), "AMT*100", TK_INDEX_NTX), 1);
    EXPECT_EQ(IndexKeyLen(table_, 1), 8);
    const uint16_t decimals = ntxtest::TreeOf(table_, 1).header().decimals;
    const double limit =
        std::pow(10.0, 8 - decimals - (decimals ? 1 : 0)) - std::pow(10.0, -decimals);
    std::vector<double> walked;
    for (int32_t r : Walk(table_)) {
        ASSERT_EQ(DbfGo(table_, r), r);
        walked.push_back(std::clamp(FldRefValue(table_, "AMT") * 100, -limit, limit));
    }
    EXPECT_EQ(walked.size(), std::size(amounts));
    EXPECT_TRUE(std::is_sorted(walked.begin(), walked.end()));
    EXPECT_EQ(walked.front(), -limit);
    EXPECT_EQ(walked.back(), limit);
}

TEST_F(NtxTable, DateKeysAreTheirText)
{
    const char* days[] = {"20240105", "19991231", "20240101", "        ", "20000229"};
    for (const char* d : days) ASSERT_NO_FATAL_FAILURE(Append(TenChars(1), 0, d));
    ASSERT_EQ(IndexCreate(table_, (dir_ / "D.ntx").c_str(), "DAY", TK_INDEX_NTX), 0);
    EXPECT_EQ(IndexKeyLen(table_, 0), 8);
    ASSERT_NO_FATAL_FAILURE(ExpectWalks(0, std::vector<int32_t>{4, 2, 5, 3, 1}));
    EXPECT_EQ(DbfSeek(table_, "20240101"), TK_SEEK_FOUND);
    EXPECT_EQ(DbfRecno(table_), 3);
    EXPECT_EQ(DbfSeek(table_, "2024"), TK_SEEK_FOUND_SHORTER);
    EXPECT_EQ(DbfRecno(table_), 3);
    uint8_t bytes[tk::ntx::kPageSize];
    FILE* f = std::fopen((dir_ / "D.ntx").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fseek(f, 1024, SEEK_SET), 0);
    ASSERT_EQ(std::fread(bytes, 1, sizeof bytes, f), sizeof bytes);
    std::fclose(f);
    tk::ntx::Page page;
    std::memcpy(page.bytes, bytes, sizeof bytes);
    ASSERT_EQ(page.Count(), 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(page.Key(1)), 8), "19991231");
}

// SET DELETED passes over deleted records in seeks and walks; the seek reports how the
// live record it lands on compares.
TEST_F(NtxTable, SetDeletedOnSeeks)
{
    for (int i = 0; i < 6; ++i) ASSERT_NO_FATAL_FAILURE(Append(TenChars(i / 2)));
    ASSERT_EQ(IndexCreate(table_, (dir_ / "K.ntx").c_str(), "KEY", TK_INDEX_NTX), 0);
    for (int32_t r : {1, 2, 3}) {
        ASSERT_EQ(DbfGo(table_, r), r);
        ASSERT_EQ(DbfDelete(table_, r), 0);
    }
    DbfSetDeleted(1);
    EXPECT_EQ(DbfSeek(table_, TenChars(1).c_str()), TK_SEEK_FOUND);
    EXPECT_EQ(DbfRecno(table_), 4);
    EXPECT_EQ(DbfSeek(table_, TenChars(0).c_str()), TK_SEEK_NEXT_GREATER);
    EXPECT_EQ(DbfRecno(table_), 4);
    // The rebuild indexes deleted records like live ones.
    ASSERT_EQ(IndexReindex(table_, 0), 0);
    DbfSetDeleted(0);
    ASSERT_NO_FATAL_FAILURE(ExpectSound(0));
    ASSERT_NO_FATAL_FAILURE(ExpectWalks(0, ByKey()));
}

// The rebuild's shapes at the edges of one page: max items in one leaf, one more and
// two more give a root over two leaves at one depth.
TEST_F(NtxTable, RebuildShapesAroundOnePage)
{
    const uint16_t max = tk::ntx::MaxFor(tk::ntx::ItemSizeFor(10));
    ASSERT_EQ(max, 46);
    for (int count : {0, 1, int(max), int(max) + 1, int(max) + 2, 2 * int(max) + 1, 3000}) {
        DbfClose(table_);
        const std::string name = "S" + std::to_string(count) + ".DBF";
        table_ = tktest::CreateTable(dir_ / name, {tktest::Field("KEY", 'C', 10)});
        ASSERT_NE(table_, nullptr);
        for (int i = 0; i < count; ++i) ASSERT_NO_FATAL_FAILURE(Append(TenChars(count - i)));
        ASSERT_EQ(IndexCreate(table_, (dir_ / "S.ntx").c_str(), "KEY", TK_INDEX_NTX), 0);
        ASSERT_NO_FATAL_FAILURE(ExpectSound(0));
        ASSERT_NO_FATAL_FAILURE(ExpectWalks(0, ByKey()));
        TreeStats stats;
        ASSERT_EQ(ntxtest::TreeOf(table_, 0).Check(&stats).cause(), tk::Cause::None);
        EXPECT_EQ(stats.depth, count <= max ? 1u : (count < 2200 ? 2u : 3u)) << count;
        if (count <= max) {
            EXPECT_EQ(ntxtest::TreeOf(table_, 0).header().root, 1024u);
        }
        if (stats.pages > 1) {
            EXPECT_GE(stats.minNonRootFill, max / 2) << count;
        }
        ASSERT_EQ(IndexCloseAll(table_), 0);
    }
}

// Reindex: nothing is touched on a read-only table; otherwise the index is rebuilt
// from the records, those appended by another handle included.
TEST_F(NtxTable, Reindex)
{
    for (int i = 0; i < 100; ++i) ASSERT_NO_FATAL_FAILURE(Append(TenChars(100 - i)));
    ASSERT_EQ(IndexCreate(table_, (dir_ / "K.ntx").c_str(), "KEY", TK_INDEX_NTX), 0);
    ASSERT_EQ(IndexReindex(table_, 0), 0);
    ASSERT_NO_FATAL_FAILURE(ExpectSound(0));
    ASSERT_NO_FATAL_FAILURE(ExpectWalks(0, ByKey()));
    DbfClose(table_);
    const std::vector<uint8_t> before = tktest::ReadBytes(dir_ / "K.ntx");
    int16_t status = 0;
    table_ = DbfOpen((dir_ / "T.DBF").c_str(), TK_OPEN_READONLY, &status);
    ASSERT_NE(table_, nullptr);
    ASSERT_EQ(IndexOpen(table_, (dir_ / "k.NTX").c_str(), TK_INDEX_BY_NAME), 0);
    EXPECT_EQ(IndexReindex(table_, 0), TK_ERR_ACCESS);
    EXPECT_EQ(DbfSeek(table_, TenChars(7).c_str()), TK_SEEK_FOUND);
    DbfClose(table_);
    table_ = nullptr;
    // Neither the open nor the refused reindex wrote a byte.
    EXPECT_EQ(tktest::ReadBytes(dir_ / "K.ntx"), before);
}

// A header whose key no longer compiles leaves the slot closed: -119.
TEST_F(NtxTable, OpenRefusesAKeyThatDoesNotCompile)
{
    ASSERT_NO_FATAL_FAILURE(Append(TenChars(1)));
    const tk::os::FileHandle fd =
        ntxtest::CreateEmptyIndex(dir_ / "BAD.ntx", 10, "NOSUCHFIELD+KEY");
    ASSERT_NE(fd, tk::os::kNoFile);
    (void)tk::os::CloseFile(fd);
    EXPECT_EQ(IndexOpen(table_, (dir_ / "BAD.ntx").c_str(), TK_INDEX_NTX), TK_ERR_EXPRESSION);
    EXPECT_EQ(IndexGetCurrent(table_), TK_ERR_NO_INDEX);
    EXPECT_EQ(IndexOpen(table_, (dir_ / "MISSING.ntx").c_str(), TK_INDEX_NTX), TK_ERR_INDEX_OPEN);
    ASSERT_NO_FATAL_FAILURE(Append(TenChars(2)));  // no slot to keep in step
}

// Work files of a rebuild too large for memory lie beside the index and are gone
// afterwards; none goes into the current directory.
TEST_F(NtxTable, WorkFilesBesideTheIndex)
{
    for (int i = 0; i < 2000; ++i) ASSERT_NO_FATAL_FAILURE(Append(TenChars((i * 7919) % 2000)));
    const size_t old = tk::index::SetRebuildSortBudget(4096);
    const auto cwd = std::filesystem::current_path();
    tktest::TempDir elsewhere;
    std::filesystem::current_path(elsewhere.path());
    const int16_t slot = IndexCreate(table_, (dir_ / "K.ntx").c_str(), "KEY", TK_INDEX_NTX);
    const int16_t again = IndexReindex(table_, 0);
    std::filesystem::current_path(cwd);
    tk::index::SetRebuildSortBudget(old);
    ASSERT_EQ(slot, 0);
    EXPECT_EQ(again, 0);
    ASSERT_NO_FATAL_FAILURE(ExpectSound(0));
    ASSERT_NO_FATAL_FAILURE(ExpectWalks(0, ByKey()));
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"K.ntx", "T.DBF"}));
}

// A corrupt tree gives failures, never a hang or a wild read: a child pointing back up,
// a child beyond the file, a slot table outside the page.
TEST_F(NtxTable, CorruptTreesFail)
{
    for (int i = 0; i < 200; ++i) ASSERT_NO_FATAL_FAILURE(Append(TenChars(i)));
    ASSERT_EQ(IndexCreate(table_, (dir_ / "K.ntx").c_str(), "KEY", TK_INDEX_NTX), 0);
    ASSERT_EQ(IndexCloseAll(table_), 0);
    const std::vector<uint8_t> good = tktest::ReadBytes(dir_ / "K.ntx");
    const uint32_t root = uint32_t(good[4]) | uint32_t(good[5]) << 8 | uint32_t(good[6]) << 16;
    struct Damage {
        const char* what;
        size_t at;
        uint32_t value;
    } damages[] = {
        {"first leaf's child is the root", 1024 + 96, root},
        {"first leaf's child beyond the file", 1024 + 96, 1024 * 1000},
        {"first slot outside the page", 1024 + 2, 1020},
        {"count above max", 1024, 47},
    };
    for (const Damage& d : damages) {
        std::vector<uint8_t> bytes = good;
        for (int i = 0; i < (d.at % 1024 < 2 + 2 * 47 ? 2 : 4); ++i)
            bytes[d.at + size_t(i)] = uint8_t(d.value >> (8 * i));
        tktest::WriteBytes(dir_ / "K.ntx", bytes);
        const int16_t slot = IndexOpen(table_, (dir_ / "K.ntx").c_str(), TK_INDEX_NTX);
        ASSERT_EQ(slot, 0) << d.what;
        EXPECT_EQ(IndexTop(table_), TK_ERR_FAILED) << d.what;
        int steps = 0;
        while (IndexSkip(table_, 1) == TK_SKIP_MOVED && steps < 1000) ++steps;
        EXPECT_LT(steps, 1000) << d.what;
        (void)DbfSeek(table_, TenChars(5).c_str());
        ASSERT_EQ(IndexCloseAll(table_), 0);
    }
}

}  // namespace
