/*
 * Exercises SplEnumQueue at level 3 against an unreachable scheduler, with arguments it refuses,
 * and against a private scheduler that the fixture owns. Listing takes two calls: one without a
 * buffer learns the bytes needed, then a second with a block of that size receives the records.
 * The scheduler tests set up their printers through the fixture before asking, and are skipped
 * when the scheduler reports a failure.
 */
#include "pm/spooler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "private_cupsd.h"

namespace {

using kobel::pm::testing::makeTempDir;
using kobel::pm::testing::pointCupsClientAt;
using kobel::pm::testing::PrivateCupsd;

// The counts start at 99 so that a zero seen afterwards must have been written by the call and is
// not left over from initialisation.
struct Counts {
    ULONG rc = 0, returned = 99, total = 99, needed = 99;
};

Counts askSize()
{
    Counts c;
    c.rc = SplEnumQueue(nullptr, 3, nullptr, 0, &c.returned, &c.total, &c.needed, nullptr);
    return c;
}

TEST(Spooler, UnreachableSchedulerGivesNoQueues)
{
    std::string dir = makeTempDir("kobel-nocups");
    // The socket name lies in a newly made directory where nothing has created it, so no scheduler
    // can answer there.
    pointCupsClientAt(dir + "/no-such.sock", dir);
    Counts c = askSize();
    EXPECT_EQ(c.rc, NERR_SpoolerNotLoaded);
    EXPECT_EQ(c.returned, 0u);
    EXPECT_EQ(c.total, 0u);
    EXPECT_EQ(c.needed, 0u);
    std::filesystem::remove_all(dir);
}

TEST(Spooler, RefusesWhatItDoesNotServe)
{
    ULONG returned, total, needed;
    alignas(PRQINFO3) char buffer[256];
    EXPECT_EQ(SplEnumQueue("\\\\OTHER", 3, nullptr, 0, &returned, &total, &needed, nullptr),
              ERROR_NOT_SUPPORTED);
    EXPECT_EQ(SplEnumQueue(nullptr, 4, nullptr, 0, &returned, &total, &needed, nullptr),
              ERROR_INVALID_LEVEL);
    EXPECT_EQ(SplEnumQueue(nullptr, 3, nullptr, 0, nullptr, &total, &needed, nullptr),
              ERROR_INVALID_PARAMETER);
    // The 100 bytes offered lie well inside the array, but buffer + 1 breaks the alignment that
    // alignas gives the array, and records could not be placed there.
    EXPECT_EQ(SplEnumQueue(nullptr, 3, buffer + 1, 100, &returned, &total, &needed, nullptr),
              ERROR_INVALID_PARAMETER);
}

class SpoolerOnPrivateScheduler : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip raised in SetUp keeps the test body from running, so the bodies can rely on a
        // working scheduler. GoogleTest builds a new fixture for each test, which gives each its
        // own cupsd object and no printers from another test.
        if (!cupsd.failure().empty()) GTEST_SKIP() << cupsd.failure();
    }
    PrivateCupsd cupsd;
};

TEST_F(SpoolerOnPrivateScheduler, SchedulerWithoutPrintersAnswersZero)
{
    Counts c = askSize();
    EXPECT_EQ(c.rc, SPL_NO_ERROR);
    EXPECT_EQ(c.total, 0u);
    EXPECT_EQ(c.needed, 0u);
}

TEST_F(SpoolerOnPrivateScheduler, ListsTheSchedulersQueues)
{
    ASSERT_TRUE(cupsd.addPrinter("kobel_laser", "Laser in the hall", "Hall"));
    ASSERT_TRUE(cupsd.addPrinter("kobel_ink", "Ink jet", "Desk 3"));
    ASSERT_TRUE(cupsd.setDefault("kobel_ink"));
    ASSERT_TRUE(cupsd.stopPrinter("kobel_laser"));

    Counts first = askSize();
    // With queues present, a null buffer is reported as too small, while total and needed are
    // still filled in. An empty list needs no bytes and so succeeds with the same arguments.
    EXPECT_EQ(first.rc, NERR_BufTooSmall);
    EXPECT_EQ(first.total, 2u);
    EXPECT_EQ(first.returned, 0u);
    ASSERT_GT(first.needed, 2 * sizeof(PRQINFO3));

    void* block = std::malloc(first.needed);
    Counts second;
    second.rc = SplEnumQueue(nullptr, 3, block, first.needed, &second.returned, &second.total,
                             &second.needed, nullptr);
    EXPECT_EQ(second.rc, SPL_NO_ERROR);
    ASSERT_EQ(second.returned, 2u);
    EXPECT_EQ(second.total, 2u);

    // Records are looked up by name, so the test does not depend on the order of the list. The map
    // copies only the structs; their text pointers still lead into block, which must stay
    // allocated until the last comparison.
    std::map<std::string, PRQINFO3> byName;
    auto* records = static_cast<PRQINFO3*>(block);
    for (ULONG i = 0; i < second.returned; ++i) byName[records[i].pszName] = records[i];
    // These checks must come before the lookups below, since operator[] would insert a zeroed
    // record for a missing name.
    ASSERT_EQ(byName.count("kobel_laser"), 1u);
    ASSERT_EQ(byName.count("kobel_ink"), 1u);
    EXPECT_STREQ(byName["kobel_laser"].pszDescription, "Laser in the hall");
    EXPECT_STREQ(byName["kobel_laser"].pszLocation, "Hall");
    EXPECT_EQ(byName["kobel_laser"].fDefault, 0);
    EXPECT_EQ(byName["kobel_laser"].fsState, PRQ_STATE_STOPPED);
    EXPECT_STREQ(byName["kobel_ink"].pszDescription, "Ink jet");
    EXPECT_EQ(byName["kobel_ink"].fDefault, 1);
    EXPECT_EQ(byName["kobel_ink"].fsState, PRQ_STATE_IDLE);
    EXPECT_STREQ(byName["kobel_ink"].pszDriver,
                 "Local Raw Printer");  // what the scheduler names a raw queue
    std::free(block);
}

}  // namespace
