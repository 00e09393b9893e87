// Packing: the live records replace the table by an atomic rename, the indexes stay in
// their slots and are rebuilt, and every failure before the rename leaves the table,
// its files and the caller's handle as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "failing_new.h"
#include "index/index_block.h"
#include "io_fault.h"
#include "ops_fixture.h"
#include "xbase_dump.h"

namespace {

using opstest::Field;
using opstest::Records;
using opstest::Row;
using opstest::TempDir;
using Lines = std::vector<std::string>;

// Physical order is Carol, Alice, Bob, and the middle record carries the deletion flag. Name
// order, number order and record order therefore differ, and packing moves Bob from record 3 to
// record 2.
const std::vector<Row> kRows = {
    {{"Carol", "  1"}},
    {{"Alice", "  2"}, true},
    {{"Bob", "  3"}},
};
// Each line is the deletion flag, then the fields at full width, so Bob is padded to the five
// columns of NAME.
const Lines kOriginal = {" |Carol|  1", "*|Alice|  2", " |Bob  |  3"};
const Lines kPacked = {" |Carol|  1", " |Bob  |  3"};

// Each test starts with the three records on disk and the table open exclusively through table_. A
// test that closes table_ itself must open it again or set it to null, because TearDown closes
// whatever is not null.
class Pack : public ::testing::Test {
protected:
    void SetUp() override
    {
        DbfTable* t =
            opstest::MakeTable(path_, {Field("NAME", 'C', 5), Field("NUM", 'N', 3)}, kRows);
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(DbfClose(t), 0);
        Open();
    }
    void TearDown() override
    {
        if (table_) DbfClose(table_);
    }
    void Open(int16_t mode = TK_OPEN_EXCLUSIVE)
    {
        int16_t status = 1;
        table_ = DbfOpen(path_.c_str(), mode, &status);
        ASSERT_NE(table_, nullptr) << status;
    }
    // The files of the directory other than the table and its indexes.
    // What a failure leaves: nothing, or when the copy of the rebuilt index over the
    // index failed midway (-114), the rebuilt copy, from which the next open of the
    // index finishes it, leaving nothing.
    Lines Copied(int16_t result)
    {
        const Lines left = Leftovers();
        // The recovery path is taken only for this status together with exactly this one file. Any
        // other leftover is returned as it is, so the caller's comparison with an empty list fails
        // and prints the names.
        if (result != TK_ERR_INDEX_WRITE || left != Lines{"BYNAME.NDX.rebuilt"}) return left;
        int16_t status = 0;
        // This opens the table a second time by path, so the caller must have closed table_
        // before.
        DbfTable* t = DbfOpen(path_.c_str(), TK_OPEN_SHARED, &status);
        if (t == nullptr) return {"open fails"};
        const int16_t slot = IndexOpen(t, (dir_ / "BYNAME.NDX").c_str(), TK_INDEX_NDX);
        std::string walk;
        // Collects the first letter of each name in index order, "BC" for the packed table. If the
        // index did not open, the walk stays empty.
        for (int16_t s = IndexTop(t); slot >= 0 && s == 0; s = IndexSkip(t, 1))
            walk += tktest::GetField(t, 0).substr(0, 1);
        // One letter per record: an index that lost a key gives fewer letters than there are
        // records, even if those left are in order.
        const bool whole = int32_t(walk.size()) == DbfReccount(t);
        DbfClose(t);
        if (!whole || !std::is_sorted(walk.begin(), walk.end()))
            return {"the finished copy walks " + walk};
        return Leftovers();
    }
    Lines Leftovers()
    {
        Lines names;
        for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
            const std::string name = e.path().filename().string();
            if (name != "T.DBF" && name != "BYNAME.NDX" && name != "BYNUM.NDX" &&
                name != "BYNAME.NTX")
                names.push_back(name);
        }
        return names;
    }
    // Returns the first letters of the names in the order of the given index. It leaves that slot
    // current, so a test that checks the current index must do so before its first walk.
    std::string Walk(int16_t slot)
    {
        EXPECT_EQ(IndexSetCurrent(table_, slot), 0);
        std::string names;
        for (int16_t s = IndexTop(table_); s == 0; s = DbfSkip(table_, 1))
            names += tktest::GetField(table_, 0).substr(0, 1);
        return names;
    }
    // Must stay declared before path_, whose initializer uses it; members are initialized in the
    // order of their declaration.
    TempDir dir_;
    std::string path_ = dir_ / "T.DBF";
    DbfTable* table_ = nullptr;
};

TEST_F(Pack, NeedsTheTableOpenedExclusively)
{
    DbfClose(table_);
    Open(TK_OPEN_SHARED);
    DbfTable* before = table_;
    EXPECT_EQ(DbfPackAndReindex(&table_, 0), TK_ERR_NOT_EXCLUSIVE);
    EXPECT_EQ(table_, before);
    EXPECT_EQ(Records(table_), kOriginal);
    // A null pointer to the handle, unlike a bad open mode, gives the general failure status.
    EXPECT_EQ(DbfPackAndReindex(nullptr, 0), TK_ERR_FAILED);
}

TEST_F(Pack, KeepsTheLiveRecordsAndRebuildsTheIndexesInTheirSlots)
{
    const std::string byName = dir_ / "BYNAME.NDX";
    ASSERT_EQ(IndexCreate(table_, byName.c_str(), "NAME", TK_INDEX_NDX), 0);
    ASSERT_EQ(IndexCreate(table_, (dir_ / "BYNUM.NDX").c_str(), "NUM", TK_INDEX_NDX), 1);
    // Creating an index makes it current, so slot 1 would be current here. Choosing slot 0 shows
    // that the pack restores the caller's choice and not just the last slot.
    ASSERT_EQ(IndexSetCurrent(table_, 0), 0);
    ::chmod(path_.c_str(), 0640);
    EXPECT_EQ(DbfPackAndReindex(&table_, 1), 0);
    ASSERT_NE(table_, nullptr);
    EXPECT_EQ(Records(table_), kPacked);
    EXPECT_EQ(IndexGetCurrent(table_), 0);
    EXPECT_EQ(Walk(0), "BC");
    // By number Carol (1) comes before Bob (3), the reverse of the name order, so swapped slots
    // would show.
    EXPECT_EQ(Walk(1), "CB");
    if (tktest::HaveXBase()) {
        // The dump pairs each key with its record number. Bob was record 3 and must now be 2; a
        // key kept from before the pack would still say 3.
        EXPECT_EQ(tktest::Dump(byName),
                  (std::vector<std::pair<std::string, int32_t>>{{"Bob", 2}, {"Carol", 1}}));
    }
    struct stat st {};
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    // The rename puts a different file under the name, so the permission bits survive only if the
    // pack carries them over.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Leftovers(), Lines{});
    // Keys of later writes go into the rebuilt indexes.
    opstest::AppendRows(table_, {{{"Aaron", "  9"}}});
    EXPECT_EQ(Walk(0), "ABC");
    DbfClose(table_);
    table_ = nullptr;
    EXPECT_EQ(opstest::Dbfread(dir_, path_), "L|Carol|  1\nL|Bob  |  3\nL|Aaron|  9\n");
}

TEST_F(Pack, RebuildsClipperIndexesBesideDbaseOnes)
{
    const std::string ntx = dir_ / "BYNAME.NTX";
    ASSERT_EQ(IndexCreate(table_, ntx.c_str(), "NAME", TK_INDEX_NTX), 0);
    ASSERT_EQ(IndexCreate(table_, (dir_ / "BYNUM.NDX").c_str(), "NUM", TK_INDEX_NDX), 1);
    EXPECT_EQ(DbfPackAndReindex(&table_, 0), 0);
    ASSERT_NE(table_, nullptr);
    EXPECT_EQ(IndexType(table_, 0), TK_INDEX_NTX);
    // No index was chosen explicitly, so the one created last, in slot 1, is still current after
    // the pack.
    EXPECT_EQ(IndexGetCurrent(table_), 1);
    EXPECT_EQ(Walk(0), "BC");
    EXPECT_EQ(Walk(1), "CB");
    if (tktest::HaveXBase()) {
        EXPECT_EQ(tktest::Dump(ntx, "type => 'C'"),
                  (std::vector<std::pair<std::string, int32_t>>{{"Bob", 2}, {"Carol", 1}}));
    }
    EXPECT_EQ(Leftovers(), Lines{});
}

TEST_F(Pack, ReportsAnIndexThatCouldNotBeRebuilt)
{
    ASSERT_EQ(IndexCreate(table_, (dir_ / "BYNAME.NDX").c_str(), "NAME", TK_INDEX_NDX), 0);
    {
        // The inner block ends the fault before the checks, so that the reindex below can write.
        tktest::IoFault fault(table_->indexes[0]->handle());
        fault.FailNth(tktest::IoFault::IoOp::Write, 1, EIO);
        // The status is an error although the records are already packed: only the index is
        // behind, and reindexing its slot is enough to bring it up to date.
        EXPECT_EQ(DbfPackAndReindex(&table_, 0), TK_ERR_INDEX_WRITE);
    }
    ASSERT_NE(table_, nullptr) << "the packed table stays open";
    EXPECT_EQ(Records(table_), kPacked);
    EXPECT_EQ(IndexReindex(table_, 0), 0);
    EXPECT_EQ(Walk(0), "BC");
}

TEST_F(Pack, ByNameLeavesNoTableOpen)
{
    DbfClose(table_);
    // With the fixture's own handle gone, finding T by name afterwards can only mean that the pack
    // left it open.
    table_ = nullptr;
    EXPECT_EQ(DbfPack((dir_ / "T.DBF").c_str(), 0), 0);
    EXPECT_EQ(DbfHandle("T"), nullptr);
    EXPECT_EQ(opstest::RecordsOf(path_), kPacked);
    EXPECT_EQ(DbfPack((dir_ / "NONE.DBF").c_str(), 0), TK_ERR_NOT_FOUND);
    DbfTable* empty = opstest::MakeTable(dir_ / "E.DBF", {Field("A", 'C', 1)});
    DbfClose(empty);
    EXPECT_EQ(DbfPack((dir_ / "E.DBF").c_str(), 0), 0);
    EXPECT_EQ(DbfHandle("E"), nullptr);
}

TEST_F(Pack, RunsAtCloseAllWithAutoPack)
{
    DbfTable* shared = opstest::MakeTable(dir_ / "S.DBF", {Field("A", 'C', 1)}, {{{"x"}, true}});
    ASSERT_NE(shared, nullptr);
    // The setting outlives the test, so the old value is put back right after the close.
    const uint8_t old = SetAutoPack(1);
    DbfCloseAll();
    SetAutoPack(old);
    // DbfCloseAll has already closed this table; without the null TearDown would close it a second
    // time.
    table_ = nullptr;
    EXPECT_EQ(opstest::RecordsOf(path_), kPacked);
    EXPECT_EQ(opstest::RecordsOf(dir_ / "S.DBF"), Lines{"*|x"}) << "not opened exclusively";
    EXPECT_EQ(DbfHandle("T"), nullptr);
}

// Whatever transfer or rename fails, the table is either the original or the packed one,
// whole; no temporary file stays behind, no descriptor leaks, and the caller's handle is
// the table it was or the reopened one (null only when the reopen itself failed).
TEST_F(Pack, FailuresLeaveTheOriginalOrThePackedTable)
{
    ASSERT_EQ(IndexCreate(table_, (dir_ / "BYNAME.NDX").c_str(), "NAME", TK_INDEX_NDX), 0);
    DbfClose(table_);
    table_ = nullptr;
    // Both files are read after the close and serve as the starting point of every round, since a
    // round may leave them packed.
    const std::vector<uint8_t> original = tktest::ReadBytes(path_);
    const std::vector<uint8_t> index = tktest::ReadBytes(dir_ / "BYNAME.NDX");
    using Op = tktest::IoFault::IoOp;
    for (Op op : {Op::Read, Op::Write, Op::Rename}) {
        // Fails the k-th call of one kind per round. If a pack makes five writes, rounds 1 to 5
        // each hit one, and round 6 counts only five calls and ends the loop.
        for (int k = 1;; ++k) {
            tktest::WriteBytes(path_, original);
            tktest::WriteBytes(dir_ / "BYNAME.NDX", index);
            Open();
            ASSERT_EQ(IndexOpen(table_, (dir_ / "BYNAME.NDX").c_str(), TK_INDEX_NDX), 0);
            // Counted with the table and its index already open, which is why a lost handle must
            // show exactly two fewer.
            const int fds = failing_new::OpenDescriptors();
            const DbfTable* before = table_;
            int16_t result;
            int calls;
            {
                // The fault lives only for the pack; the checks below read and open files
                // themselves and must not meet it.
                tktest::IoFault fault;
                fault.FailNth(op, k, EIO);
                result = DbfPackAndReindex(&table_, 1);
                calls = fault.calls(op);
            }
            SCOPED_TRACE(testing::Message() << int(op) << " " << k << " gives " << result);
            if (table_ == nullptr) {
                EXPECT_LT(result, 0);
                EXPECT_EQ(failing_new::OpenDescriptors(), fds - 2) << "table and index closed";
                Open();
                // A null handle means the rename had already happened and the reopen failed, so
                // the file on disk must hold the packed records.
                EXPECT_EQ(Records(table_), kPacked);
            } else if (result == 0 || result == TK_ERR_INDEX_WRITE) {
                EXPECT_EQ(Records(table_), kPacked);
            } else {
                EXPECT_EQ(table_, before);
                EXPECT_EQ(failing_new::OpenDescriptors(), fds);
                EXPECT_EQ(Records(table_), kOriginal);
                EXPECT_EQ(tktest::ReadBytes(path_), original);
                // The index still has the key of the deleted Alice, so the untouched table walks
                // as three names.
                EXPECT_EQ(Walk(0), "ABC");
            }
            DbfClose(table_);
            table_ = nullptr;
            EXPECT_EQ(Copied(result), Lines{});
            if (calls < k) break;  // the pack ran without meeting the fault
        }
    }
}

TEST_F(Pack, RunningOutOfMemoryLeavesTheOriginalOrThePackedTable)
{
    ASSERT_EQ(IndexCreate(table_, (dir_ / "BYNAME.NDX").c_str(), "NAME", TK_INDEX_NDX), 0);
    DbfClose(table_);
    table_ = nullptr;
    const std::vector<uint8_t> original = tktest::ReadBytes(path_);
    const std::vector<uint8_t> index = tktest::ReadBytes(dir_ / "BYNAME.NDX");
    for (long k = 1;; ++k) {
        tktest::WriteBytes(path_, original);
        tktest::WriteBytes(dir_ / "BYNAME.NDX", index);
        Open();
        ASSERT_EQ(IndexOpen(table_, (dir_ / "BYNAME.NDX").c_str(), TK_INDEX_NDX), 0);
        const DbfTable* before = table_;
        bool reached = false;
        // Makes the k-th allocation inside the pack fail and reports through reached whether the
        // pack got that far. The loop ends at the first k beyond its last allocation.
        const int16_t result = failing_new::FailingAt(
            k, [&] { return DbfPackAndReindex(&table_, 0); }, &reached);
        SCOPED_TRACE(testing::Message() << k << " gives " << result);
        if (table_ == nullptr) {
            Open();
            EXPECT_EQ(Records(table_), kPacked);
        } else if (result == 0 || result == TK_ERR_INDEX_WRITE) {
            EXPECT_EQ(Records(table_), kPacked);
        } else {
            EXPECT_EQ(result, TK_ERR_NO_MEMORY);
            EXPECT_EQ(table_, before);
            EXPECT_EQ(Records(table_), kOriginal);
            EXPECT_EQ(Walk(0), "ABC");
        }
        // Stricter than the test of failing transfers: running out of memory may not leave even a
        // rebuilt index copy behind, whatever the status.
        EXPECT_EQ(Leftovers(), Lines{});
        DbfClose(table_);
        table_ = nullptr;
        if (!reached) break;
    }
}

}  // namespace
