// Byte-range locks between handles of one process and between processes: refusal,
// the time-out, a grant as soon as the holder lets go, and locks that outlive the
// closing of another descriptor of the same file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "os/os.h"
#include "os_fixture.h"
#include "tabkit.h"

using namespace tk::os;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

constexpr uint64_t kRecordLockOffset = 1'000'000'000;  // where a Clipper record lock lies
constexpr uint64_t kHighestLockByte = 4'026'531'838;   // the highest offset any scheme uses

// The file is ten bytes long and file_ is a shared handle on it, which leaves room for further
// opens by the same process or by a child.
class LockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FileHandle made = kNoFile;
        ASSERT_TRUE(CreateFile(path_.c_str(), &made).ok());
        ASSERT_EQ(WriteAt(made, "0123456789", 10, 0), 10);
        (void)CloseFile(made);
        // The handle that created the file excludes other opens, so it is closed first and the
        // tests work with a shared one.
        file_ = Open(TK_OPEN_SHARED);
        ASSERT_NE(file_, kNoFile);
    }
    void TearDown() override { (void)CloseFile(file_); }

    // Failure comes back as kNoFile instead of an assertion, so the children can use this too and
    // report through their exit status.
    FileHandle Open(int16_t mode) const
    {
        FileHandle file = kNoFile;
        return OpenFile(path_.c_str(), mode, FileRole::Table, &file).ok() ? file : kNoFile;
    }

    // A child that opens the file itself and tries to lock the range once.
    int ChildTries(uint64_t offset, uint64_t length) const
    {
        // The child opens its own handle, since one inherited through the fork would not stand for
        // a separate opener. It exits with 0 for granted, 1 for refused and 2 for a failed open,
        // so a broken open is not mistaken for a refusal. Its lock ends with the process.
        Child child([&](Child&) {
            FileHandle other = Open(TK_OPEN_SHARED);
            if (other == kNoFile) return 2;
            return LockRange(other, offset, length, 0).ok() ? 0 : 1;
        });
        return child.Wait();
    }

    TempDir dir_;
    std::string path_ = dir_.File("T.DBF");
    FileHandle file_ = kNoFile;
};

TEST_F(LockTest, AnotherHandleOfThisProcessIsRefused)
{
    FileHandle other = Open(TK_OPEN_SHARED);
    ASSERT_NE(other, kNoFile);
    // Bytes 100 to 109. The range from 105 shares five of them and is refused; the one from 110
    // starts just behind and is granted.
    ASSERT_TRUE(LockRange(file_, 100, 10, 0).ok());
    EXPECT_EQ(LockRange(other, 100, 10, 0).code(), -1);
    EXPECT_EQ(LockRange(other, 105, 10, 0).code(), -1);  // overlapping
    EXPECT_TRUE(LockRange(other, 110, 10, 0).ok());      // adjacent
    EXPECT_TRUE(UnlockRange(other, 110, 10).ok());
    EXPECT_TRUE(UnlockRange(file_, 100, 10).ok());
    EXPECT_TRUE(LockRange(other, 100, 10, 0).ok());
    (void)CloseFile(other);
}

TEST_F(LockTest, AnotherProcessIsRefusedUntilTheUnlock)
{
    ASSERT_TRUE(LockRange(file_, kRecordLockOffset + 7, 1, 0).ok());
    EXPECT_EQ(ChildTries(kRecordLockOffset + 7, 1), 1);
    // The next byte stays free, so locking one record does not block its neighbour.
    EXPECT_EQ(ChildTries(kRecordLockOffset + 8, 1), 0);
    ASSERT_TRUE(UnlockRange(file_, kRecordLockOffset + 7, 1).ok());
    EXPECT_EQ(ChildTries(kRecordLockOffset + 7, 1), 0);
}

TEST_F(LockTest, ARefusedLockTimesOutAfterTheTimeout)
{
    // Ready is sent only once the lock is held, so the parent cannot get in first. The child then
    // stays alive, because its lock would go when it ends.
    Child holder([&](Child& self) {
        FileHandle other = Open(TK_OPEN_SHARED);
        if (other == kNoFile || !LockRange(other, 0, 10, 0).ok()) return 1;
        self.Ready();
        self.WaitForRelease();
        return 0;
    });
    ASSERT_TRUE(holder.WaitReady());
    Clock::time_point start = Clock::now();
    EXPECT_EQ(LockRange(file_, 0, 10, kLockTimeoutMs).code(), -1);
    auto waited = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    // The wait may fall 100 ms short of the time-out or run 8 seconds over it, which tolerates
    // coarse timers and a busy machine.
    EXPECT_GE(waited.count(), kLockTimeoutMs - 100);
    EXPECT_LT(waited.count(), kLockTimeoutMs + 8000);
    // Release has to come before Wait: the child is blocked until it is told to go, and the parent
    // would otherwise wait for it forever.
    holder.Release();
    EXPECT_EQ(holder.Wait(), 0);
}

TEST_F(LockTest, ALockIsGrantedSoonAfterTheHolderLetsGo)
{
    Child holder([&](Child& self) {
        FileHandle other = Open(TK_OPEN_SHARED);
        if (other == kNoFile || !LockRange(other, 0, 10, 0).ok()) return 1;
        self.Ready();
        // The lock is held for another 300 ms, time for the parent's single attempt to be refused
        // before its waiting one begins.
        std::this_thread::sleep_for(milliseconds(300));
        if (!UnlockRange(other, 0, 10).ok()) return 2;
        // The child lives on after the unlock, so the grant comes from the unlock itself and not
        // from the end of the process.
        self.WaitForRelease();
        return 0;
    });
    ASSERT_TRUE(holder.WaitReady());
    EXPECT_EQ(LockRange(file_, 0, 10, 0).code(), -1);
    Clock::time_point start = Clock::now();
    EXPECT_TRUE(LockRange(file_, 0, 10, kLockTimeoutMs).ok());
    auto waited = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    EXPECT_LT(waited.count(), kLockTimeoutMs - 100);  // granted, not timed out
    holder.Release();
    EXPECT_EQ(holder.Wait(), 0);
}

TEST_F(LockTest, LocksOutliveClosingAnotherDescriptorOfTheFile)
{
    // Classic POSIX record locks belong to the process and are dropped when it closes any
    // descriptor of the file. These must survive both kinds of close below, the engine's and a
    // plain one.
    ASSERT_TRUE(LockRange(file_, 50, 5, 0).ok());
    FileHandle second = Open(TK_OPEN_SHARED);
    ASSERT_NE(second, kNoFile);
    (void)CloseFile(second);
    int raw = open(path_.c_str(), O_RDONLY | O_CLOEXEC);  // as any other code might
    ASSERT_GE(raw, 0);
    close(raw);
    // Asked from another process, where 1 means that the lock is still in force.
    EXPECT_EQ(ChildTries(50, 5), 1);
}

TEST_F(LockTest, ClosingTheHandleReleasesItsLocks)
{
    FileHandle other = Open(TK_OPEN_SHARED);
    ASSERT_TRUE(LockRange(other, 50, 5, 0).ok());
    (void)CloseFile(other);
    EXPECT_EQ(ChildTries(50, 5), 0);
}

TEST_F(LockTest, ReadOnlyHandlesTakeSharedLocks)
{
    FileHandle reader = Open(TK_OPEN_READONLY);
    FileHandle reader2 = Open(TK_OPEN_READONLY);
    ASSERT_NE(reader, kNoFile);
    ASSERT_NE(reader2, kNoFile);
    EXPECT_TRUE(LockRange(reader, 0, 10, 0, /*shared=*/true).ok());
    EXPECT_TRUE(LockRange(reader2, 0, 10, 0, /*shared=*/true).ok());  // readers share
    EXPECT_EQ(LockRange(file_, 0, 10, 0).code(), -1);                 // a writer does not
    // Bytes 20 to 29 are free, so the refusal is due to the handle's mode and not to a conflict.
    EXPECT_EQ(LockRange(reader, 20, 10, 0).code(), -1);  // no write lock on a read-only handle
    (void)CloseFile(reader);
    (void)CloseFile(reader2);
    // The range refused above is granted once both readers are closed.
    EXPECT_TRUE(LockRange(file_, 0, 10, 0).ok());
}

TEST_F(LockTest, RangesFarBeyondTheEndOfTheFile)
{
    EXPECT_TRUE(LockRange(file_, kHighestLockByte, 1, 0).ok());
    // Covers 1,000,000,000 to 1,999,999,999 and so does not touch the high byte locked before it.
    EXPECT_TRUE(LockRange(file_, kRecordLockOffset, kRecordLockOffset, 0).ok());  // a file lock
    EXPECT_EQ(ChildTries(kHighestLockByte, 1), 1);
    // Locking beyond the end does not make the file grow.
    EXPECT_EQ(FileSize(file_), 10);
    // No range lock reaches the share lock: a second shared open still succeeds.
    FileHandle other = Open(TK_OPEN_SHARED);
    EXPECT_NE(other, kNoFile);
    (void)CloseFile(other);
}

TEST_F(LockTest, EmptyAndOverlongRangesAreRefused)
{
    // For fcntl a length of 0 means up to the end of the file, however far it grows, so an empty
    // range must be turned away before it becomes a lock on everything.
    EXPECT_EQ(LockRange(file_, 0, 0, 0).code(), -1);
    EXPECT_EQ(LockRange(file_, 0, UINT64_MAX, 0).code(), -1);
    // Offset plus length still fits 64 unsigned bits here, but file offsets are signed, so the
    // range is out of reach all the same.
    EXPECT_EQ(LockRange(file_, UINT64_MAX - 1, 1, 0).code(), -1);
    EXPECT_EQ(UnlockRange(file_, 0, 0).code(), -1);
    EXPECT_EQ(LockRange(kNoFile, 0, 1, 0).code(), -1);
}

}  // namespace
