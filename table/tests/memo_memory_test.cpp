// Memo operations that run out of memory at any of their allocations: the open of a
// table with a memo file leaves no descriptor behind, a write gives a status and leaves
// the old memo or the new one whole (and the dBASE IV free list sound), a read gives a
// status.  Global operator new is replaced in this test program only (failing_new.h).
#include <gtest/gtest.h>

#include <string>

#include "failing_new.h"
#include "memo/memo_store.h"
#include "memo_fixture.h"

namespace {

using failing_new::FailingAt;
using failing_new::OpenDescriptors;
using tktest::kNote;
using tktest::MemoKindCase;
using tktest::TextOf;

TEST(MemoMemory, OutOfMemoryAtAnyAllocation)
{
    for (const MemoKindCase* kind : {&tktest::kDb3, &tktest::kDb4, &tktest::kFpt}) {
        SCOPED_TRACE(kind->name);
        tktest::TempDir dir;
        const std::string path = dir / "memory_sweep.dbf";
        DbfTable* t = tktest::CreateMemoTable(path, *kind);
        ASSERT_NE(t, nullptr);
        tktest::AppendNamed(t, "one");
        tktest::AppendNamed(t, "two");
        ASSERT_EQ(tktest::Write(t, 1, TextOf(300, 'o')), 300);
        ASSERT_EQ(tktest::Write(t, 2, "behind"), 6);
        ASSERT_EQ(DbfClose(t), 0);

        const long descriptors = OpenDescriptors();
        bool opened = false;
        for (long k = 1; !opened && k < 1000; ++k) {
            int16_t status = 1;
            t = FailingAt(k, [&] { return DbfOpen(path.c_str(), TK_OPEN_EXCLUSIVE, &status); });
            if (t == nullptr) {
                EXPECT_EQ(status, TK_ERR_NO_MEMORY) << k;
                EXPECT_EQ(OpenDescriptors(), descriptors) << k;
            }
            opened = t != nullptr;
        }
        ASSERT_TRUE(opened);

        bool done = false;
        std::string current = TextOf(300, 'o');
        for (long k = 1; !done && k < 1000; ++k) {
            const std::string next = TextOf(2000 + size_t(k), 'n');
            const int16_t written = FailingAt(
                k, [&] { return MemoWrite(t, kNote, 1, next.data(), int16_t(next.size())); },
                &done);
            done = !done;
            if (written >= 0) current = next;
            EXPECT_EQ(tktest::Read(t, 1), current) << k;
            EXPECT_EQ(tktest::Read(t, 2), "behind") << k;
            char buffer[64];
            const int16_t read =
                FailingAt(k, [&] { return MemoRead(t, kNote, 2, buffer, sizeof buffer); });
            EXPECT_TRUE(read == 6 || read < 0) << k;
            if (kind->databaseType == TK_DB_DBASE4) {
                uint32_t runs = 0;
                EXPECT_TRUE(tk::memo::CheckFreeList(t, &runs).ok()) << k;
            }
        }
        EXPECT_TRUE(done);
        EXPECT_EQ(DbfClose(t), 0);
        EXPECT_EQ(OpenDescriptors(), descriptors);
    }
}

}  // namespace
