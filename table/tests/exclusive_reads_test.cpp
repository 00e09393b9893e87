// What a table open exclusively keeps between calls (records read ahead for scans,
// its header) must never show anything but the file's bytes: scans that rewrite,
// delete and append as they go see their own writes, both ways; and the appends of
// every mode make the fewest transfers their mode allows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index/index_block.h"
#include "io_fault.h"
#include "table_fixture.h"

namespace {

using tk::os::IoOp;
using tktest::GetField;
using tktest::IoFault;

constexpr int kRecords = 700;  // a few read-ahead blocks of 28-byte records

std::string Name(int i)
{
    return "N" + std::to_string(i);
}

// A table of kRecords records named N1, N2, ..., opened in `mode`.
DbfTable* MakeTable(const tktest::TempDir& dir, int16_t mode)
{
    const std::string path = dir / "T.DBF";
    DbfTable* t = tktest::CreateTable(path, tktest::SampleFields());
    if (t == nullptr) return nullptr;
    for (int i = 1; i <= kRecords; ++i) tktest::AppendNamed(t, Name(i));
    DbfClose(t);
    int16_t status = 0;
    return DbfOpen(path.c_str(), mode, &status);
}

// Every record as "<flag><name>", read in natural order with DbfGo.
std::vector<std::string> Contents(DbfTable* t)
{
    std::vector<std::string> rows;
    for (int32_t r = 1; r <= DbfReccount(t); ++r) {
        EXPECT_EQ(DbfGo(t, r), r);
        rows.push_back(char(t->record[0]) + GetField(t, 0));
    }
    return rows;
}

// Rewrites every seventh record and deletes every eleventh while scanning; the
// scan must read back what it wrote, and the file must hold it afterwards.
void ScanAndChange(DbfTable* t, bool forward, std::vector<std::string>* seen)
{
    for (int16_t s = forward ? DbfTop(t) : DbfBottom(t); s == 0; s = DbfSkip(t, forward ? 1 : -1)) {
        const int32_t r = DbfRecno(t);
        if (r % 7 == 0) {
            tktest::PutField(t, 0, "R" + std::to_string(r));
            ASSERT_EQ(DbfWriteRec(t, r), 0);
        }
        if (r % 11 == 0) {
            ASSERT_EQ(DbfDelete(t, r), 0);
        }
        ASSERT_EQ(DbfGo(t, r), r);  // read back
        seen->push_back(char(t->record[0]) + GetField(t, 0));
    }
}

std::string Expected(int r)
{
    std::string name = r % 7 == 0 ? "R" + std::to_string(r) : Name(r);
    name.resize(10, ' ');
    return (r % 11 == 0 ? "*" : " ") + name;
}

class ScanWhileChanging : public testing::TestWithParam<bool> {};

TEST_P(ScanWhileChanging, ExclusiveScansSeeTheirOwnWrites)
{
    const bool forward = GetParam();
    const int16_t deleted = DbfSetDeleted(0);  // deleted records are visited too
    for (const int16_t mode : {TK_OPEN_EXCLUSIVE, TK_OPEN_SHARED}) {
        tktest::TempDir dir;
        DbfTable* t = MakeTable(dir, mode);
        ASSERT_NE(t, nullptr);
        std::vector<std::string> seen;
        ASSERT_NO_FATAL_FAILURE(ScanAndChange(t, forward, &seen));
        ASSERT_EQ(seen.size(), size_t(kRecords)) << mode;
        for (int i = 0; i < kRecords; ++i) {
            const int r = forward ? i + 1 : kRecords - i;
            EXPECT_EQ(seen[size_t(i)], Expected(r)) << "mode " << mode << " record " << r;
        }
        ASSERT_EQ(DbfClose(t), 0);
        int16_t status = 0;
        t = DbfOpen((dir / "T.DBF").c_str(), TK_OPEN_SHARED, &status);
        ASSERT_NE(t, nullptr);
        const std::vector<std::string> stored = Contents(t);
        for (int r = 1; r <= kRecords; ++r) EXPECT_EQ(stored[size_t(r - 1)], Expected(r)) << r;
        DbfClose(t);
    }
    DbfSetDeleted(deleted);
}

INSTANTIATE_TEST_SUITE_P(BothWays, ScanWhileChanging, testing::Bool());

TEST(ExclusiveReads, ScanReachesRecordsAppendedDuringIt)
{
    tktest::TempDir dir;
    DbfTable* t = MakeTable(dir, TK_OPEN_EXCLUSIVE);
    ASSERT_NE(t, nullptr);
    int seen = 0;
    std::string last;
    for (int16_t s = DbfTop(t); s == 0; s = DbfSkip(t, 1)) {
        ++seen;
        last = GetField(t, 0);
        if (DbfRecno(t) == 10) {
            const int32_t at = DbfRecno(t);
            tktest::AppendNamed(t, "NEW");
            ASSERT_EQ(DbfGo(t, at), at);
        }
    }
    EXPECT_EQ(seen, kRecords + 1);
    EXPECT_EQ(last, "NEW       ");
    DbfClose(t);
}

TEST(ExclusiveReads, AFailedRewriteLeavesNothingButTheFilesBytes)
{
    tktest::TempDir dir;
    DbfTable* t = MakeTable(dir, TK_OPEN_EXCLUSIVE);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(DbfTop(t), 0);
    ASSERT_EQ(DbfSkip(t, 1), 0);  // the block of records 2 on is read
    {
        IoFault fault(t->tableFile.get());
        fault.FailNth(IoOp::Write, 1, EIO);
        ASSERT_EQ(DbfGo(t, 5), 5);
        tktest::PutField(t, 0, "CHANGED");
        EXPECT_NE(DbfWriteRec(t, 5), 0);
    }
    ASSERT_EQ(DbfGo(t, 4), 4);
    ASSERT_EQ(DbfSkip(t, 1), 0);
    EXPECT_EQ(GetField(t, 0), "N5        ");
    DbfClose(t);
}

// Transfers of one append to a table without indexes: the header read under the
// lock, the record with the end mark, the header.  Exclusive opens know their header.
TEST(ExclusiveReads, AppendsMakeTheFewestTransfersOfTheirMode)
{
    struct Case {
        int16_t mode;
        int reads;
        int writes;
    };
    for (const Case c : {Case{TK_OPEN_SHARED, 1, 2}, Case{TK_OPEN_NOHDRLOCK, 1, 2},
                         Case{TK_OPEN_EXCLUSIVE, 0, 2}}) {
        tktest::TempDir dir;
        DbfTable* t = MakeTable(dir, c.mode);
        ASSERT_NE(t, nullptr);
        tktest::AppendNamed(t, "FIRST");  // an exclusive open learns its header here
        IoFault count(t->tableFile.get());
        for (int i = 0; i < 10; ++i) tktest::AppendNamed(t, "MORE");
        EXPECT_EQ(count.calls(IoOp::Read), 10 * c.reads) << c.mode;
        EXPECT_EQ(count.calls(IoOp::Write), 10 * c.writes) << c.mode;
        DbfClose(t);
    }
}

TEST(ExclusiveReads, ANaturalScanReadsWholeBlocks)
{
    tktest::TempDir dir;
    DbfTable* t = MakeTable(dir, TK_OPEN_EXCLUSIVE);
    ASSERT_NE(t, nullptr);
    IoFault count(t->tableFile.get());
    int seen = 0;
    for (int16_t s = DbfTop(t); s == 0; s = DbfSkip(t, 1)) ++seen;
    EXPECT_EQ(seen, kRecords);
    EXPECT_LE(count.calls(IoOp::Read), 4);  // the first record, then 32 KiB blocks
    DbfClose(t);
}

// An index walk over an exclusive table reads each page of the index about once: the
// pages read are kept.  The shared modes read again at every step.  Both kinds alike.
class IndexWalkReads : public testing::TestWithParam<int16_t> {};

TEST_P(IndexWalkReads, AnExclusiveWalkReadsEachPageAboutOnce)
{
    for (const int16_t mode : {TK_OPEN_EXCLUSIVE, TK_OPEN_SHARED}) {
        tktest::TempDir dir;
        DbfTable* t = MakeTable(dir, mode);
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(IndexCreate(t, (dir / "NAME").c_str(), "NAME", GetParam()), 0);
        IoFault count(t->indexes[0]->file.get());
        int steps = 0;
        for (int16_t s = IndexTop(t); s == 0; s = IndexSkip(t, 1)) ++steps;
        EXPECT_EQ(steps, kRecords);
        const int reads = count.calls(IoOp::Read);
        if (mode == TK_OPEN_EXCLUSIVE)
            EXPECT_LE(reads, kRecords / 10) << "kind " << GetParam();  // some 20 to 30 pages
        else
            EXPECT_GE(reads, kRecords) << "kind " << GetParam();
        DbfClose(t);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, IndexWalkReads, testing::Values(TK_INDEX_NDX, TK_INDEX_NTX),
                         [](const auto& info) {
                             return info.param == TK_INDEX_NTX ? "Ntx" : "Ndx";
                         });

}  // namespace
