// Record and whole-file locks in the three schemes.  Two handles of one table are two
// open file descriptions, so their locks exclude each other as another process's do.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "lock/ranges.h"
#include "table_fixture.h"

namespace {

using tktest::TempDir;

// Two handles of one nine-record table: a is the handle that created it, b a shared open of the
// same file. The tests lock through one handle and use the other to check that the range in the
// file is really held or free, since DbfQueryLock reports only what a handle remembers.
class Locks : public ::testing::Test {
protected:
    void SetUp() override
    {
        a = tktest::CreateTable(dir / "l.dbf", tktest::SampleFields());
        ASSERT_NE(a, nullptr);
        for (int i = 1; i <= 9; ++i) tktest::AppendNamed(a, "r" + std::to_string(i));
        b = Open(TK_OPEN_SHARED);
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp stopped at its assertion, and then b, or both, are still
        // null.
        for (DbfTable* t : {a, b})
            if (t) DbfClose(t);
    }
    DbfTable* Open(int16_t mode)
    {
        // Starts at 1, so an open that leaves the status unset fails the check below.
        int16_t status = 1;
        DbfTable* t = DbfOpen((dir / "l.dbf").c_str(), mode, &status);
        EXPECT_EQ(status, 0);
        return t;
    }
    TempDir dir;
    DbfTable* a = nullptr;
    DbfTable* b = nullptr;
};

using LockFn = int16_t (*)(DbfTable*, int32_t);
const LockFn kSchemes[] = {DbfClipperLock, DbfDB4Lock, DbfDB3Lock};

// DbfQueryLock gives the held record's number, 0 for a file lock and -1 for none. A handle holds
// one lock: a new record lock replaces the old one, but a record lock asked for under the handle's
// own file lock succeeds and leaves the file lock in place.
TEST_F(Locks, RecordLockMovesAndFileLockCoversRecords)
{
    for (LockFn lock : kSchemes) {
        EXPECT_EQ(lock(a, 5), 0);
        EXPECT_EQ(lock(a, 7), 0);
        EXPECT_EQ(DbfQueryLock(a), 7);
        EXPECT_EQ(lock(b, 5), 0) << "record 5 was released";
        EXPECT_EQ(DbfUnlock(b, 5), 0);
        EXPECT_EQ(lock(a, 0), 0);
        EXPECT_EQ(lock(a, 7), 0);
        EXPECT_EQ(DbfQueryLock(a), 0);
        // Under a file lock, unlocking a single record is refused; only record 0 releases it.
        EXPECT_EQ(DbfUnlock(a, 3), TK_ERR_DATE);
        EXPECT_EQ(DbfQueryLock(a), 0);
        EXPECT_EQ(DbfUnlock(a, 0), 0);
        EXPECT_EQ(DbfQueryLock(a), -1);
        EXPECT_EQ(DbfUnlock(a, 0), 0);
    }
}

TEST_F(Locks, UnlockOfAnotherRecordReleasesTheHeldOne)
{
    EXPECT_EQ(DbfLock(a, 4), 0);
    EXPECT_EQ(DbfUnlock(a, 9), 0);
    EXPECT_EQ(DbfQueryLock(a), -1);
    // Success here shows that the range in the file was freed, not just a's memory of it.
    EXPECT_EQ(DbfLock(b, 4), 0);
}

TEST_F(Locks, OutOfRangeIsMinus3AndAppendsAreSeen)
{
    EXPECT_EQ(DbfLock(a, -1), TK_ERR_TOO_WIDE);
    // Two past the nine records; after b's append, 12 is again two past the end. The number just
    // past the count is not tried here.
    EXPECT_EQ(DbfLock(a, 11), TK_ERR_TOO_WIDE);
    tktest::AppendNamed(b, "r10");
    EXPECT_EQ(DbfLock(a, 10), 0);
    EXPECT_EQ(DbfLock(a, 12), TK_ERR_TOO_WIDE);
    EXPECT_EQ(DbfQueryLock(a), 10) << "a refused range leaves the held lock alone";
}

TEST_F(Locks, ConflictsAreRefusedAfterTheTimeOut)
{
    for (LockFn lock : kSchemes) {
        ASSERT_EQ(lock(a, 3), 0);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(lock(b, 3), -1);
        const auto waited = std::chrono::steady_clock::now() - start;
        // A refusal must come only after repeated attempts, so an immediate -1 would fail here.
        // Each scheme waits this long once.
        EXPECT_GE(waited, std::chrono::milliseconds(1500));
        EXPECT_LT(waited, std::chrono::milliseconds(15000));
        EXPECT_EQ(DbfQueryLock(b), -1);
        EXPECT_EQ(lock(b, 4), 0);
        EXPECT_EQ(DbfUnlock(b, 4), 0);
        EXPECT_EQ(DbfUnlock(a, 3), 0);
    }
}

TEST_F(Locks, Dbase4RecordAndFileLockersNeverBothSucceed)
{
    ASSERT_EQ(DbfDB4Lock(a, 2), 0);
    // The file locker must also find the record bytes free, and record 2's byte is taken, so it
    // gives up its own byte again.
    EXPECT_EQ(DbfDB4Lock(b, 0), -1);
    EXPECT_EQ(DbfQueryLock(b), -1);
    ASSERT_EQ(DbfUnlock(a, 2), 0);
    // The refused file locker backed out of its own byte: a third handle gets it.
    DbfTable* c = Open(TK_OPEN_SHARED);
    EXPECT_EQ(DbfDB4Lock(c, 0), 0);
    EXPECT_EQ(DbfDB4Lock(a, 2), -1);
    EXPECT_EQ(DbfUnlock(c, 0), 0);
    EXPECT_EQ(DbfDB4Lock(a, 2), 0);
    DbfClose(c);
}

TEST_F(Locks, FileLockSpansRecordsAppendedElsewhere)
{
    // The Clipper scheme is left out because its file range is fixed and does not depend on the
    // record count.
    for (LockFn lock : {DbfDB4Lock, DbfDB3Lock}) {
        tktest::AppendNamed(b, "new");
        const int32_t appended = DbfReccount(b);
        ASSERT_GT(appended, DbfReccount(a));
        ASSERT_EQ(lock(b, appended), 0);
        // A range worked out from a's old count would stop short of the appended record and be
        // granted wrongly.
        EXPECT_EQ(lock(a, 0), -1) << "a's count did not know the record b holds";
        EXPECT_EQ(DbfUnlock(b, appended), 0);
        EXPECT_EQ(lock(a, 0), 0);
        EXPECT_EQ(DbfUnlock(a, 0), 0);
    }
}

TEST_F(Locks, Dbase3FileLockIsReleasedAsItWasLocked)
{
    ASSERT_EQ(DbfDB3Lock(a, 0), 0);
    // An append inside the held range needs no header lock of its own, and the
    // header bytes stay locked after it.
    EXPECT_EQ(tktest::AppendNamed(a, "r10"), 10);
    EXPECT_EQ(DbfQueryLock(a), 0);
    // The dBASE III file range starts at offset 0 and so includes the header. Had the append
    // released a header lock of its own, it would have opened a hole in the held range and b would
    // get in here.
    tk::HeaderLock header(b);
    EXPECT_FALSE(header.Acquire(1).ok());
    EXPECT_EQ(DbfDB3Lock(b, 9), -1);
    // The count shrinks while the lock is held: the release still names the range
    // as locked, so no byte stays locked behind.
    a->recordCount = 2;
    EXPECT_EQ(DbfUnlock(a, 0), 0);
    // Record 9 lies beyond a range computed from the count of 2, so it would still be locked if
    // the release had used that count.
    EXPECT_EQ(DbfDB3Lock(b, 9), 0);
    EXPECT_EQ(DbfUnlock(b, 9), 0);
    EXPECT_EQ(DbfDB3Lock(b, 0), 0);
}

TEST_F(Locks, AFailedReleaseOfTheHeldLockIsReported)
{
    // Kept so that Reset can put the same descriptor back. It stays open in between, and so do the
    // locks taken on it.
    const tk::os::FileHandle file = a->tableFile.get();
    ASSERT_EQ(DbfClipperLock(a, 5), 0);
    a->tableFile.Release();  // every lock call through the handle now fails
    EXPECT_EQ(DbfClipperLock(a, 7), TK_ERR_DATE);
    EXPECT_EQ(DbfUnlock(a, 5), -1);
    // If the failed release had cleared this, the retry below would have nothing to release.
    EXPECT_EQ(DbfQueryLock(a), 5) << "the lock is still remembered";
    (void)a->tableFile.Reset(file);
    ASSERT_EQ(DbfUnlock(a, 5), 0);
    ASSERT_EQ(DbfDB4Lock(a, 0), 0);
    a->tableFile.Release();
    EXPECT_EQ(DbfClipperLock(a, 0), TK_ERR_DATE) << "the other scheme's file lock";
    (void)a->tableFile.Reset(file);
    EXPECT_EQ(DbfQueryLock(a), 0);
    EXPECT_EQ(a->heldLockType, TK_LOCK_DBASE4);
}

TEST_F(Locks, OtherSchemesFileLockIsReleasedFirst)
{
    tktest::LockTypeGuard db4(TK_LOCK_DBASE4);
    ASSERT_EQ(DbfLock(a, 0), 0);
    SetDefaultLockType(TK_LOCK_CLIPPER);
    EXPECT_EQ(DbfLock(a, 0), 0);
    EXPECT_EQ(a->heldLockType, TK_LOCK_CLIPPER);
    // The Clipper and dBASE IV ranges do not overlap, so b can succeed while a holds its Clipper
    // file lock.
    EXPECT_EQ(DbfDB4Lock(b, 0), 0) << "the dBASE IV file lock is gone";
}

TEST_F(Locks, ReadOnlyHandleLocksExcludeWriters)
{
    DbfTable* r = Open(TK_OPEN_READONLY);
    ASSERT_NE(r, nullptr);
    for (LockFn lock : kSchemes) {
        ASSERT_EQ(lock(r, 2), 0);
        EXPECT_EQ(lock(b, 2), -1);
        EXPECT_EQ(DbfUnlock(r, 2), 0);
        EXPECT_EQ(lock(b, 2), 0);
        EXPECT_EQ(DbfUnlock(b, 2), 0);
    }
    DbfClose(r);
}

TEST_F(Locks, DeleteKeepsTheCallersLocks)
{
    ASSERT_EQ(DbfLock(a, 6), 0);
    EXPECT_EQ(DbfDelete(a, 6), 0);
    EXPECT_EQ(DbfQueryLock(a), 6);
    // Needs a lock on record 2 besides the one on 6, so unlike a plain lock call it must not move
    // the held lock.
    EXPECT_EQ(DbfDelete(a, 2), 0);
    EXPECT_EQ(DbfQueryLock(a), 6) << "a lock on another record stays held";
    EXPECT_EQ(DbfLock(b, 6), -1);
    EXPECT_EQ(DbfLock(b, 2), 0) << "the lock taken for the delete is gone";
    EXPECT_EQ(DbfRecall(a, 2), -1) << "record 2 is locked by the other handle";
    EXPECT_EQ(DbfUnlock(b, 2), 0);
    ASSERT_EQ(DbfLock(a, 0), 0);
    EXPECT_EQ(DbfRecall(a, 2), 0);
    EXPECT_EQ(DbfMarkAll(a, 1), 0);
    EXPECT_EQ(DbfQueryLock(a), 0) << "a file lock held before the pass stays held";
}

TEST_F(Locks, MarkAllIsRefusedWhileAnotherHandleHoldsARecord)
{
    ASSERT_EQ(DbfLock(b, 4), 0);
    ASSERT_EQ(DbfDB3Lock(a, 6), 0);
    EXPECT_EQ(DbfMarkAll(a, 1), -1);
    DbfGo(b, 4);
    // The file lock is needed before the first mark, so a refused pass has changed no record.
    EXPECT_EQ(DbfDeleted(b), 0);
    EXPECT_EQ(DbfQueryLock(a), 6) << "the record lock given up for the file lock is back";
    EXPECT_EQ(a->heldLockType, TK_LOCK_DBASE3);
    ASSERT_EQ(DbfUnlock(b, 4), 0);
    EXPECT_EQ(DbfMarkAll(a, 1), 0);
    EXPECT_EQ(DbfQueryLock(a), 6);
    EXPECT_EQ(DbfDB3Lock(b, 6), -1);
}

// While one thread waits on a refused lock, another enters the critical section
// before that wait is over; a wait inside the section would keep it out until the
// lock attempt had given up.
TEST_F(Locks, NoLockWaitHoldsTheProcessWideMutex)
{
    for (LockFn lock : kSchemes) {
        ASSERT_EQ(lock(a, 3), 0);
        std::atomic<bool> started{false};
        std::atomic<bool> finished{false};
        std::thread waiter([&] {
            started = true;
            lock(b, 3);
            finished = true;
        });
        while (!started) std::this_thread::yield();
        // Far below the 1.5 seconds or more that a refused lock waits, so the waiter should still
        // be trying.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let it reach its wait
        bool enteredDuringTheWait = false;
        {
            tk::os::CritSecGuard guard;
            enteredDuringTheWait = !finished;
        }
        // Released at once, so the waiter is granted the lock and gives it back.
        EXPECT_EQ(DbfUnlock(a, 3), 0);
        // Joined before b is used again, so that two threads never work on one handle at once.
        waiter.join();
        EXPECT_TRUE(enteredDuringTheWait) << "scheme " << a->heldLockType;
        DbfUnlock(b, 3);
    }
}

// In dBASE IV, record n has the byte 4,026,531,838 - n, so record 7 is at ...831 and the file byte
// at ...838. A record locker probes the file byte; a file locker probes the 100 bytes from ...738,
// which are records 100 down to 1. The other schemes need no probe, as their file range covers the
// record ranges: in dBASE III, record 7 starts at 161 + 6 * 28 = 329, inside the 2,961 bytes of
// the file lock.
TEST(LockRanges, RangesOfTheSchemes)
{
    DbfTable t;
    t.headerLength = 161;
    t.recordLength = 28;
    t.recordCount = 100;
    struct Case {
        int16_t scheme;
        int32_t n;
        uint64_t offset, length, probeOffset, probeLength;
    } cases[] = {
        {TK_LOCK_CLIPPER, 7, 1'000'000'007, 1, 0, 0},
        {TK_LOCK_CLIPPER, 0, 1'000'000'000, 1'000'000'000, 0, 0},
        {TK_LOCK_DBASE4, 7, 4'026'531'831, 1, 4'026'531'838, 1},
        {TK_LOCK_DBASE4, 0, 4'026'531'838, 1, 4'026'531'738, 100},
        {TK_LOCK_DBASE3, 7, 161 + 6 * 28, 28, 0, 0},
        {TK_LOCK_DBASE3, 0, 0, 28 * 100 + 161, 0, 0},
    };
    for (const auto& c : cases) {
        tk::lock::SchemeRanges r = tk::lock::RangesFor(&t, c.scheme, c.n);
        EXPECT_EQ(r.own.offset, c.offset);
        EXPECT_EQ(r.own.length, c.length);
        EXPECT_EQ(r.probe.offset, c.probeOffset);
        EXPECT_EQ(r.probe.length, c.probeLength);
    }
}

}  // namespace
