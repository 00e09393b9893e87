// Index functions that run out of memory at any of their allocations give their
// failure status, let no exception out, and keep no descriptor open: IndexOpen and
// IndexCreate, the seeks, and DbfTop, DbfSkip and DbfBottom in index order.  Global
// operator new is replaced in this test program only.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>

#include "failing_new.h"
#include "index_fixture.h"

using namespace failing_new;

namespace {

// Runs `call` with allocation number `failAt` failing; its result, or INT32_MIN
// when it made fewer allocations than that (it ran with all the memory it needed).
int32_t FailingAt(long failAt, const std::function<int32_t()>& call)
{
    bool reached = false;
    const int32_t result = failing_new::FailingAt(failAt, call, &reached);
    return reached ? result : INT32_MIN;
}

class IndexMemory : public ::testing::Test {
protected:
    void SetUp() override
    {
        table_ = tktest::CreateTable(dir_ / "CHECKS.DBF", idxtest::CheckbookFields());
        ASSERT_NE(table_, nullptr);
        for (int i = 0; i < 40; ++i)
            ASSERT_NO_FATAL_FAILURE(idxtest::Append(table_, idxtest::Sample(i)));
        ASSERT_EQ(IndexCreate(table_, (dir_ / "PAYEE").c_str(), "PAYEE", 0), 0);
        ASSERT_EQ(IndexCloseAll(table_), 0);
    }
    void TearDown() override
    {
        if (table_) DbfClose(table_);
    }

    // Sweeps the allocations of `call` until one run needs no more than it was
    // given.  Each run gives `failure` or succeeds (an allocation failure some
    // code absorbs, as a sort falling back to a slower order), and after `cleanup`
    // the descriptor count is what it was.
    void Sweep(const char* what, const std::function<int32_t()>& call,
               const std::function<void()>& cleanup, int32_t failure)
    {
        long failed = 0;
        for (long k = 1; k < 10000; ++k) {
            const int before = OpenDescriptors();
            const int32_t result = FailingAt(k, call);
            cleanup();
            if (result == INT32_MIN) break;  // the call needed fewer than k allocations
            EXPECT_TRUE(result == failure || result >= 0)
                << what << ": allocation " << k << " gave " << result;
            if (result < 0) ++failed;
            EXPECT_EQ(OpenDescriptors(), before) << what << ": allocation " << k;
        }
        EXPECT_GE(failed, 1) << what;
    }

    tktest::TempDir dir_;
    DbfTable* table_ = nullptr;
};

TEST_F(IndexMemory, OpenAndCreateFailWithMinus50AndKeepNoDescriptor)
{
    const std::string payee = dir_ / "PAYEE";
    const std::string date = dir_ / "DATE";
    auto closeAll = [&] { IndexCloseAll(table_); };
    Sweep(
        "IndexOpen", [&] { return IndexOpen(table_, payee.c_str(), 0); }, closeAll,
        TK_ERR_NO_MEMORY);
    Sweep(
        "IndexCreate",
        [&] { return IndexCreate(table_, date.c_str(), "DTOS(DATE)+STR(NUM,6)", 0); }, closeAll,
        TK_ERR_NO_MEMORY);
    // No failed create left a work file behind.
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    // With memory again both work, and the index is whole.
    ASSERT_EQ(IndexOpen(table_, payee.c_str(), 0), 0);
    ASSERT_EQ(IndexCreate(table_, date.c_str(), "DTOS(DATE)+STR(NUM,6)", 0), 1);
    tk::ndx::TreeStats stats;
    ASSERT_TRUE(idxtest::TreeOf(table_, 1).Check(&stats).ok());
    EXPECT_EQ(stats.keys, 40u);
}

TEST_F(IndexMemory, SeeksAndMovesInIndexOrderFailCleanly)
{
    ASSERT_EQ(IndexOpen(table_, (dir_ / "PAYEE").c_str(), 0), 0);
    const std::vector<int32_t> order = idxtest::Walk(table_);
    ASSERT_EQ(order.size(), 40u);
    SetPadding(1);
    auto standOnFifth = [&] { ASSERT_EQ(DbfGo(table_, order[4]), order[4]); };
    struct {
        const char* what;
        std::function<int32_t()> call;
        bool allocates = true;  // a step of a walk under way allocates nothing
    } cases[] = {
        {"DbfSeek", [&] { return DbfSeek(table_, "GROCER"); }},
        {"DbfSeekNoPad", [&] { return DbfSeekNoPad(table_, "TAY"); }},
        {"DbfNSeek", [&] { return DbfNSeek(table_, "SMITH", 0); }},
        {"DbfTop", [&] { return DbfTop(table_); }},
        {"DbfBottom", [&] { return DbfBottom(table_); }},
        {"DbfSkip", [&] { return DbfSkip(table_, 3); }, false},
    };
    for (const auto& c : cases) {
        long k = 1;
        for (; k < 10000; ++k) {
            standOnFifth();
            const int before = OpenDescriptors();
            const int32_t result = FailingAt(k, c.call);
            if (result == INT32_MIN) break;
            EXPECT_LT(result, 0) << c.what << ": allocation " << k;
            EXPECT_EQ(OpenDescriptors(), before) << c.what << ": allocation " << k;
        }
        if (c.allocates) {
            EXPECT_GT(k, 1) << c.what << " allocates";
        } else {
            EXPECT_EQ(k, 1) << c.what << " allocates nothing";
        }
        // Whatever failed, the index is still in step with the table.
        EXPECT_EQ(idxtest::Walk(table_), order) << c.what;
    }
    SetPadding(0);
}

// A move in index order that runs out of memory fails and leaves the table on the
// record it stood on, with its buffer, and the index in step with it.
TEST_F(IndexMemory, AGoInIndexOrderThatRunsOutStaysWhereItStood)
{
    ASSERT_EQ(IndexOpen(table_, (dir_ / "PAYEE").c_str(), 0), 0);
    const std::vector<int32_t> order = idxtest::Walk(table_);
    ASSERT_EQ(order.size(), 40u);
    long failed = 0;
    for (long k = 1; k < 10000; ++k) {
        ASSERT_EQ(DbfGo(table_, order[4]), order[4]);
        const std::vector<uint8_t> before = table_->record;
        const int32_t result = FailingAt(k, [&] { return DbfGo(table_, order[20]); });
        if (result == INT32_MIN) break;
        int32_t next = order[21];
        if (result < 0) {
            ++failed;
            EXPECT_EQ(result, -1) << "allocation " << k;
            EXPECT_EQ(DbfRecno(table_), order[4]) << "allocation " << k;
            EXPECT_EQ(table_->record, before) << "allocation " << k;
            next = order[5];
        } else {
            EXPECT_EQ(result, order[20]) << "allocation " << k;
        }
        EXPECT_EQ(DbfSkip(table_, 1), TK_SKIP_MOVED) << "allocation " << k;
        EXPECT_EQ(DbfRecno(table_), next) << "allocation " << k;
    }
    EXPECT_GE(failed, 1);
}

// A seek on another slot puts the current index on the record found; when that runs
// out of memory the seek fails instead of leaving the current index behind.
TEST_F(IndexMemory, ASeekOnAnotherSlotFailsWhenTheCurrentIndexCannotFollow)
{
    ASSERT_EQ(IndexOpen(table_, (dir_ / "PAYEE").c_str(), 0), 0);
    ASSERT_EQ(IndexCreate(table_, (dir_ / "NUM").c_str(), "NUM", 0), 1);
    ASSERT_EQ(IndexSetCurrent(table_, 0), 0);
    const std::vector<int32_t> order = idxtest::Walk(table_);
    long failed = 0;
    for (long k = 1; k < 10000; ++k) {
        ASSERT_EQ(DbfGo(table_, order[4]), order[4]);
        const double num = 1000 + (20 * 37) % 500;
        const int32_t result = FailingAt(k, [&] { return DbfNSeek(table_, &num, 1); });
        if (result == INT32_MIN) break;
        if (result < 0) {
            ++failed;
            continue;
        }
        // The current index stands where the table stands.
        const auto at = std::find(order.begin(), order.end(), DbfRecno(table_));
        ASSERT_NE(at, order.end());
        ASSERT_NE(at + 1, order.end());
        EXPECT_EQ(DbfSkip(table_, 1), TK_SKIP_MOVED) << "allocation " << k;
        EXPECT_EQ(DbfRecno(table_), *(at + 1)) << "allocation " << k;
    }
    EXPECT_GE(failed, 1);
}

}  // namespace
