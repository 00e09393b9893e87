// Zapping: the records go, the indexes are rebuilt empty, the handle stands as on an
// open empty table, and every failure is reported.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "index/index_block.h"
#include "io_fault.h"
#include "ops_fixture.h"
#include "xbase_dump.h"

namespace {

using opstest::Field;
using opstest::Row;
using opstest::TempDir;

// Each test starts with three records, the second of them deleted, an NDX index on NAME and the
// table open exclusively on record 3.
class Zap : public ::testing::Test {
protected:
    void SetUp() override
    {
        DbfTable* t = opstest::MakeTable(path_, {Field("NAME", 'C', 5)},
                                         {{{"Carol"}}, {{"Alice"}, true}, {{"Bob"}}});
        ASSERT_NE(t, nullptr);
        // The handle from MakeTable is not exclusive and a zap would refuse it, so the table is
        // closed and opened again.
        DbfClose(t);
        int16_t status = 1;
        table_ = DbfOpen(path_.c_str(), TK_OPEN_EXCLUSIVE, &status);
        ASSERT_NE(table_, nullptr) << status;
        ASSERT_EQ(IndexCreate(table_, index_.c_str(), "NAME", TK_INDEX_NDX), 0);
        // Standing on the last record makes the zap move the position; afterwards the record
        // number has to be 1.
        ASSERT_EQ(DbfGo(table_, 3), 3);
    }
    void TearDown() override
    {
        // TearDown runs even when an assertion in SetUp failed, and the table may be null then.
        if (table_) DbfClose(table_);
    }
    // Declared first because the two paths below are built from it, and members are initialised in
    // the order of their declaration.
    TempDir dir_;
    std::string path_ = dir_ / "T.DBF";
    std::string index_ = dir_ / "BYNAME.NDX";
    DbfTable* table_ = nullptr;
};

TEST_F(Zap, EmptiesTheTableAndItsIndexes)
{
    EXPECT_EQ(DbfZap(table_), 0);
    EXPECT_EQ(DbfReccount(table_), 0);
    EXPECT_EQ(DbfRecno(table_), 1);
    EXPECT_EQ(DbfDeleted(table_), 0);
    EXPECT_EQ(tktest::GetField(table_, 0), "     ");
    const std::vector<uint8_t> bytes = tktest::ReadBytes(path_);
    // The file is cut back to the header alone, with no record and no end mark behind it.
    EXPECT_EQ(bytes.size(), size_t(table_->headerLength));
    // Bytes 4 to 7 of a DBF header are the record count; the OR is 0 only if the four of them are.
    EXPECT_EQ(bytes[4] | bytes[5] | bytes[6] | bytes[7], 0);
    EXPECT_NE(IndexTop(table_), 0) << "the index holds no key";
    if (tktest::HaveXBase()) {
        EXPECT_TRUE(tktest::Dump(index_).empty());
    }
    EXPECT_EQ(opstest::Dbfread(dir_, path_), "");
    // The table takes new records as any empty one does, its index with them.
    opstest::AppendRows(table_, {{{"Dave"}}});
    EXPECT_EQ(DbfRecno(table_), 1);
    EXPECT_EQ(IndexTop(table_), 0);
    EXPECT_EQ(tktest::GetField(table_, 0), "Dave ");
}

TEST_F(Zap, EmptiesClipperIndexesToo)
{
    const std::string ntx = dir_ / "BYNAME.NTX";
    // The result is the index's position: the NDX from SetUp is 0, this one 1.
    ASSERT_EQ(IndexCreate(table_, ntx.c_str(), "NAME", TK_INDEX_NTX), 1);
    EXPECT_EQ(DbfZap(table_), 0);
    EXPECT_NE(IndexTop(table_), 0) << "the index holds no key";
    if (tktest::HaveXBase()) {
        EXPECT_TRUE(tktest::Dump(ntx, "type => 'C'").empty());
    }
    // Appended against key order, so Abe can come first only through the index.
    opstest::AppendRows(table_, {{{"Dave"}}, {{"Abe"}}});
    EXPECT_EQ(IndexTop(table_), 0);
    EXPECT_EQ(tktest::GetField(table_, 0), "Abe  ");
    // Back to the NDX, which must have been emptied and filled along with the NTX.
    ASSERT_EQ(IndexSetCurrent(table_, 0), 0);
    EXPECT_EQ(IndexBottom(table_), 0);
    EXPECT_EQ(tktest::GetField(table_, 0), "Dave ");
}

TEST_F(Zap, NeedsAnExclusiveTable)
{
    EXPECT_EQ(DbfZap(nullptr), TK_ERR_FAILED);
    DbfTable* other = opstest::MakeTable(dir_ / "S.DBF", {Field("A", 'C', 1)}, {{{"x"}}});
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(DbfZap(other), TK_ERR_NOT_EXCLUSIVE);
    EXPECT_EQ(DbfReccount(other), 1);
    DbfClose(other);
}

TEST_F(Zap, ReportsAFailedWriteAndAFailedRebuild)
{
    const std::vector<uint8_t> before = tktest::ReadBytes(path_);
    {
        tktest::IoFault fault(table_->tableFile.get());
        // The very first write to the table fails, so the zap must give up before anything has
        // changed, in the file or in the handle.
        fault.FailNth(tktest::IoFault::IoOp::Write, 1, EIO);
        EXPECT_EQ(DbfZap(table_), TK_ERR_FAILED);
    }
    EXPECT_EQ(DbfReccount(table_), 3);
    EXPECT_EQ(tktest::ReadBytes(path_), before) << "nothing is lost";
    {
        // Now the table's own writes succeed and only the index fails. The records are gone by
        // then, so the count is 0 in spite of the error, and a reindex is enough to bring the
        // index back in line.
        tktest::IoFault fault(table_->indexes[0]->handle());
        fault.FailNth(tktest::IoFault::IoOp::Write, 1, EIO);
        EXPECT_EQ(DbfZap(table_), TK_ERR_INDEX_WRITE);
    }
    EXPECT_EQ(DbfReccount(table_), 0);
    EXPECT_EQ(IndexReindex(table_, 0), 0);
}

}  // namespace
