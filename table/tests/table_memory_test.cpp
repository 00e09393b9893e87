// An open or create that runs out of memory at any of its allocations fails with -50
// and leaves nothing behind: no registry entry, no open file.  The last allocation of
// an open is its registry entry, so the sweep covers a registry that cannot grow.
// Global operator new is replaced in this test program only (failing_new.h).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>

#include "failing_new.h"
#include "table_fixture.h"

namespace {

using failing_new::FailingAt;
using failing_new::OpenDescriptors;

TEST(TableMemory, OpenOutOfMemoryAtAnyAllocationLeavesNothingBehind)
{
    tktest::TempDir dir;
    const std::string path = dir / "memory_sweep.dbf";  // too long for a string's own buffer
    DbfTable* t = tktest::CreateTable(path, tktest::SampleFields());
    ASSERT_NE(t, nullptr);
    tktest::AppendNamed(t, "one");
    ASSERT_EQ(DbfClose(t), 0);

    long failures = 0;
    bool opened = false;
    const long descriptors = OpenDescriptors();
    for (long k = 1; !opened && k < 1000; ++k) {
        int16_t status = 1;
        t = FailingAt(k, [&] { return DbfOpen(path.c_str(), TK_OPEN_EXCLUSIVE, &status); });
        if (t == nullptr) {
            EXPECT_EQ(OpenDescriptors(), descriptors) << "allocation " << k;
        }
        if (t != nullptr) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(DbfHandle("MEMORY_SWEEP"), t);
            EXPECT_EQ(tktest::GetField(t, 0).substr(0, 3), "one");
            EXPECT_EQ(DbfClose(t), 0);
            opened = true;
            continue;
        }
        ++failures;
        // The exclusive open of the next round is refused (-51) if this one left the
        // file open.
        EXPECT_EQ(status, TK_ERR_NO_MEMORY) << "allocation " << k;
        EXPECT_EQ(DbfHandle("MEMORY_SWEEP"), nullptr) << "allocation " << k;
    }
    EXPECT_GE(failures, 2) << "the path and the registry entry at least";
    EXPECT_TRUE(opened) << "an open with enough memory succeeds";
}

TEST(TableMemory, CreateOutOfMemoryGivesMinus50)
{
    tktest::TempDir dir;
    const std::string path = dir / "memory_create.dbf";
    std::vector<FldDef> fields = tktest::SampleFields();
    bool created = false;
    const long descriptors = OpenDescriptors();
    for (long k = 1; !created && k < 1000; ++k) {
        int16_t status = 1;
        DbfTable* t = FailingAt(k, [&] {
            return DbfCreate(path.c_str(), int16_t(fields.size()), fields.data(), &status);
        });
        created = t != nullptr;
        EXPECT_EQ(status, created ? 0 : TK_ERR_NO_MEMORY) << "allocation " << k;
        if (!created) {
            EXPECT_EQ(OpenDescriptors(), descriptors) << "allocation " << k;
            EXPECT_EQ(DbfHandle("MEMORY_CREATE"), nullptr) << "allocation " << k;
        }
        if (created) {
            EXPECT_EQ(DbfClose(t), 0);
        }
    }
    EXPECT_TRUE(created);
}

// Field reads and writes that convert dates copy the date picture; with a picture
// too long for a string's own buffer, that copy can fail.  The call then fails with
// its failure result and the record buffer is as it was.
TEST(TableMemory, DateFieldAccessOutOfMemoryFailsCleanly)
{
    tktest::TempDir dir;
    DbfTable* t = tktest::CreateTable(dir / "memory_field.dbf", tktest::SampleFields());
    ASSERT_NE(t, nullptr);
    tktest::AppendNamed(t, "one");
    ASSERT_EQ(FldReplaceDate(t, 3, "12/31/24"), 0);
    char picture[32] = {};
    ASSERT_NE(GetDbfDateFormat(picture), nullptr);
    ASSERT_EQ(SetDbfDateFormat("MM/DD/YY  (MM/DD/YY, MM/DD/YY)"), 0);
    const std::vector<uint8_t> before = t->record;

    struct Case {
        const char* name;
        std::function<bool()> call;  // true when the call reported success
    };
    char out[64];
    const std::vector<Case> cases = {
        {"FldCopyDate", [&] { return FldCopyDate(t, 3, out) != nullptr; }},
        {"FldRefCopyDate", [&] { return FldRefCopyDate(t, "DAY", out) != nullptr; }},
        {"FldReplaceDate", [&] { return FldReplaceDate(t, 3, "31/12/24") == 0; }},
    };
    for (const Case& c : cases) {
        const bool succeeded = FailingAt(1, c.call);
        EXPECT_FALSE(succeeded) << c.name;
        EXPECT_EQ(t->record, before) << c.name;
    }
    EXPECT_NE(FldCopyDate(t, 3, out), nullptr) << "with memory";
    ASSERT_EQ(SetDbfDateFormat(picture), 0);
    EXPECT_EQ(DbfClose(t), 0);
}

}  // namespace
