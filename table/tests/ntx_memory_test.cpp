// .NTX changes and opens that run out of memory at any of their allocations: a split,
// a merge or a borrow that fails half way writes nothing, so the tree is as it was;
// IndexOpen and IndexCreate give -50 and keep no descriptor.  Global operator new is
// replaced in this test program only.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <new>
#include <string>

#include "failing_new.h"
#include "index_fixture.h"
#include "ntx_test_util.h"

namespace {

using failing_new::OpenDescriptors;
using tk::Cause;
using tk::ntx::Cursor;
using tk::ntx::Tree;
using tk::ntx::TreeStats;

int32_t FailingAt(long failAt, const std::function<int32_t()>& call)
{
    bool reached = false;
    const int32_t result = failing_new::FailingAt(failAt, call, &reached);
    return reached ? result : INT32_MIN;
}

std::string KeyOf(int i)
{
    char text[16];
    std::snprintf(text, sizeof text, "K%09d", i);
    return text;
}

const uint8_t* Bytes(const std::string& s)
{
    return reinterpret_cast<const uint8_t*>(s.data());
}

// A tree change as the engine's guard reports it: an allocation failure is -50.
template <class Change>
int32_t Guarded(Change change)
{
    try {
        return change().code();
    } catch (const std::bad_alloc&) {
        return TK_ERR_NO_MEMORY;
    }
}

uint64_t Keys(Tree& tree)
{
    TreeStats stats;
    EXPECT_EQ(tree.Check(&stats).cause(), Cause::None);
    EXPECT_TRUE(stats.leavesLevel);
    return stats.keys;
}

// Inserts that split a leaf, its parent and the root, and removes that merge them
// again, each failing at every allocation in turn: the tree keeps all its keys or
// takes the change whole.
TEST(NtxMemory, ChangesThatRunOutWriteNothing)
{
    ntxtest::TempDir dir;
    const tk::os::FileHandle file = ntxtest::CreateEmptyIndex(dir / "M.ntx", 255);
    ASSERT_NE(file, tk::os::kNoFile);
    Tree tree(file);
    Cursor c;
    // Key length 255: two items a page, so that a few keys make a deep tree.
    int next = 0;
    for (; next < 40; ++next)
        ASSERT_TRUE(
            tree.Insert(c, Bytes(KeyOf(next * 2).append(245, ' ')), uint32_t(next + 1)).ok());
    for (int round = 0; round < 6; ++round) {
        const std::string key = KeyOf(round * 7 + 1).append(245, ' ');
        const uint32_t recno = uint32_t(1000 + round);
        const uint64_t before = Keys(tree);
        long k = 1;
        for (; k < 10000; ++k) {
            const int32_t r = FailingAt(
                k, [&] { return Guarded([&] { return tree.Insert(c, Bytes(key), recno); }); });
            if (r == INT32_MIN) break;
            const uint64_t now = Keys(tree);
            if (r == 0) {
                ASSERT_EQ(now, before + 1) << k;
                ASSERT_TRUE(tree.Remove(c, Bytes(key), recno).ok());
            } else {
                ASSERT_EQ(now, before) << "insert, allocation " << k;
            }
        }
        EXPECT_GT(k, 2);
        ASSERT_EQ(Keys(tree), before + 1);  // the run with all the memory it needed
        const std::string gone = KeyOf(round * 4).append(245, ' ');
        const uint64_t full = Keys(tree);
        for (k = 1; k < 10000; ++k) {
            const int32_t r = FailingAt(k, [&] {
                return Guarded(
                    [&] { return tree.Remove(c, Bytes(gone), uint32_t(round * 2 + 1)); });
            });
            if (r == INT32_MIN) break;
            const uint64_t now = Keys(tree);
            if (r == 0) {
                ASSERT_EQ(now, full - 1) << k;
                ASSERT_TRUE(tree.Insert(c, Bytes(gone), uint32_t(round * 2 + 1)).ok());
            } else {
                ASSERT_EQ(now, full) << "remove, allocation " << k;
            }
        }
        ASSERT_EQ(Keys(tree), full - 1);
    }
    (void)tk::os::CloseFile(file);
}

TEST(NtxMemory, OpenAndCreateFailWithMinus50)
{
    ntxtest::TempDir dir;
    DbfTable* table = tktest::CreateTable(dir / "T.DBF", idxtest::CheckbookFields());
    ASSERT_NE(table, nullptr);
    for (int i = 0; i < 60; ++i)
        ASSERT_NO_FATAL_FAILURE(idxtest::Append(table, idxtest::Sample(i)));
    const std::string name = dir / "P.ntx";
    for (long k = 1; k < 10000; ++k) {
        const int before = OpenDescriptors();
        const int32_t r = FailingAt(
            k, [&] { return int32_t(IndexCreate(table, name.c_str(), "PAYEE", TK_INDEX_NTX)); });
        IndexCloseAll(table);
        if (r == INT32_MIN) break;
        EXPECT_TRUE(r == 0 || r == TK_ERR_NO_MEMORY) << k << ": " << r;
        EXPECT_EQ(OpenDescriptors(), before) << k;
    }
    for (long k = 1; k < 10000; ++k) {
        const int before = OpenDescriptors();
        const int32_t r =
            FailingAt(k, [&] { return int32_t(IndexOpen(table, name.c_str(), TK_INDEX_NTX)); });
        IndexCloseAll(table);
        if (r == INT32_MIN) break;
        EXPECT_TRUE(r == 0 || r == TK_ERR_NO_MEMORY) << k << ": " << r;
        EXPECT_EQ(OpenDescriptors(), before) << k;
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    ASSERT_EQ(IndexOpen(table, name.c_str(), TK_INDEX_NTX), 0);
    EXPECT_EQ(idxtest::Walk(table).size(), 60u);
    DbfClose(table);
}

}  // namespace
