// Several processes at work on one table: concurrent appends, and record and file
// locks that exclude each other across processes.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <set>

#include "table_fixture.h"

namespace {

using tktest::TempDir;

// Runs `body` in a child process; the child's exit code is body's result.
template <typename Body>
pid_t Spawn(Body body)
{
    // Empties the stdio buffers first, so that the child does not inherit a copy of pending
    // output.
    fflush(nullptr);
    pid_t pid = fork();
    // _exit keeps the child from returning into the test runner and from running its exit
    // handlers.
    if (pid == 0) _exit(body());
    return pid;
}

int Wait(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

constexpr int kProcesses = 6;
constexpr int kAppendsEach = 150;

// The result becomes the exit code, and each kind of failure has its own number.
int AppendMany(const std::string& path, int child)
{
    int16_t status = 1;
    DbfTable* t = DbfOpen(path.c_str(), TK_OPEN_SHARED, &status);
    if (t == nullptr) return 10;
    for (int i = 0; i < kAppendsEach; ++i) {
        DbfClearRecBuf(t);
        char name[21];
        std::snprintf(name, sizeof name, "c%d-%d", child, i);
        // Name and amount both encode child and step: child 2 at step 7 writes c2-7 and 2007.
        // Steps stay below 1000, so no two appends share an amount.
        const double amt = child * 1000 + i;
        if (FldReplace(t, 0, name) != 0 || FldReplace(t, 1, &amt) != 0) return 11;
        if (DbfWriteRec(t, 0) != 0) return 12;
    }
    return DbfClose(t) == 0 ? 0 : 13;
}

TEST(MultiProcess, ConcurrentAppendsLoseNothing)
{
    TempDir dir;
    const std::string path = dir / "shared.dbf";
    DbfTable* t = tktest::CreateTable(path, tktest::SampleFields());
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(DbfClose(t), 0);
    std::vector<pid_t> children;
    // The lambda may hold c by reference because fork copies the parent's memory inside Spawn,
    // before the loop moves on.
    for (int c = 0; c < kProcesses; ++c)
        children.push_back(Spawn([&] { return AppendMany(path, c); }));
    for (pid_t pid : children) EXPECT_EQ(Wait(pid), 0);

    int16_t status = 1;
    t = DbfOpen(path.c_str(), TK_OPEN_READONLY, &status);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(DbfReccount(t), kProcesses * kAppendsEach);
    std::set<std::string> seen;
    char name[21];
    for (int32_t n = 1; n <= DbfReccount(t); ++n) {
        ASSERT_EQ(DbfGo(t, n), n);
        // The first byte of a record is its deletion flag; a blank means the record is not
        // deleted.
        ASSERT_EQ(t->record[0], ' ') << n;
        int child = -1, i = -1;
        // The amount must match the name in the same record, so a record mixed from two writers is
        // noticed as well as a lost one.
        ASSERT_EQ(std::sscanf(FldCopy(t, 0, name), "c%d-%d", &child, &i), 2) << n;
        EXPECT_EQ(FldValue(t, 1), child * 1000 + i) << n;
        // insert reports false for a name already seen, which would mean one append was stored
        // twice.
        EXPECT_TRUE(seen.insert(name).second) << name;
    }
    EXPECT_EQ(seen.size(), size_t(kProcesses * kAppendsEach));
    const std::vector<uint8_t> bytes = tktest::ReadBytes(path);
    // Header, 900 records and a single end mark: a gap, a surplus record or a second mark would
    // change the size.
    EXPECT_EQ(bytes.size(), size_t(t->headerLength) + size_t(t->recordLength) * seen.size() + 1);
    EXPECT_EQ(bytes.back(), 0x1A);
    DbfClose(t);
}

// A pipe pair between the test and one child, for "go on" messages.
struct Signal {
    // Index 0 is the reading end and index 1 the writing end. The pair must exist before the fork
    // so that both processes hold it, and a byte sent early waits in the pipe until it is
    // received.
    int fds[2];
    Signal() { EXPECT_EQ(pipe(fds), 0); }
    ~Signal()
    {
        close(fds[0]);
        close(fds[1]);
    }
    void Send() { EXPECT_EQ(write(fds[1], "x", 1), 1); }
    bool Receive()
    {
        char c;
        return read(fds[0], &c, 1) == 1;
    }
};

TEST(MultiProcess, RecordLockHeldByAnotherProcessIsRefusedUntilReleased)
{
    TempDir dir;
    const std::string path = dir / "lock.dbf";
    DbfTable* t = tktest::CreateTable(path, tktest::SampleFields());
    for (int i = 0; i < 5; ++i) tktest::AppendNamed(t, "r");
    // One pipe for each direction: the child sends on locked, the test on release.
    Signal locked, release;
    pid_t child = Spawn([&] {
        int16_t status = 1;
        DbfTable* c = DbfOpen(path.c_str(), TK_OPEN_SHARED, &status);
        if (c == nullptr || DbfLock(c, 3) != 0) return 1;
        locked.Send();
        if (!release.Receive()) return 2;
        if (DbfUnlock(c, 3) != 0) return 3;
        // The second message on this pipe means that the lock has been given back.
        locked.Send();
        // The child keeps the table open until the test has taken the lock, so it is DbfUnlock
        // that frees the record and not the close.
        release.Receive();
        return DbfClose(c) == 0 ? 0 : 4;
    });
    ASSERT_TRUE(locked.Receive());
    EXPECT_EQ(DbfLock(t, 3), -1);
    // Deleting is refused as well while another process holds the record.
    EXPECT_EQ(DbfDelete(t, 3), -1);
    EXPECT_EQ(DbfLock(t, 0), -1) << "the file lock would cover record 3";
    // Record 2 can still be locked, so the refusals above concern record 3 and not the whole
    // table.
    EXPECT_EQ(DbfLock(t, 2), 0);
    release.Send();
    ASSERT_TRUE(locked.Receive());
    EXPECT_EQ(DbfLock(t, 3), 0);
    EXPECT_EQ(DbfDelete(t, 3), 0);
    release.Send();
    EXPECT_EQ(Wait(child), 0);
    DbfClose(t);
}

// dBASE IV scheme: a process taking record locks and one taking the file lock, both
// as fast as they can; a shared counter shows whether both ever held a lock at once.
TEST(MultiProcess, Dbase4RecordAndFileLocksNeverOverlap)
{
    TempDir dir;
    const std::string path = dir / "db4.dbf";
    DbfTable* t = tktest::CreateTable(path, tktest::SampleFields());
    for (int i = 0; i < 5; ++i) tktest::AppendNamed(t, "r");
    DbfClose(t);
    // Shared anonymous memory mapped before the forks is the same memory in both children;
    // ordinary variables would become separate copies.
    void* shared = mmap(nullptr, sizeof(std::atomic<int>) * 4, PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    auto* holders = new (shared) std::atomic<int>(0);
    auto* overlaps = new (holders + 1) std::atomic<int>(0);
    auto* fileGrants = new (holders + 2) std::atomic<int>(0);
    auto* recordGrants = new (holders + 3) std::atomic<int>(0);
    auto worker = [&](int32_t record) {
        // The record number is copied because the returned lambda outlives this call's parameter;
        // the other names belong to the test body and remain valid.
        return [&, record] {
            int16_t status = 1;
            DbfTable* c = DbfOpen(path.c_str(), TK_OPEN_SHARED, &status);
            if (c == nullptr) return 1;
            // When both take their own byte at once, both probes wait out the time-out
            // and both back out; a few rounds keep the test short.
            for (int i = 0; i < 10; ++i) {
                if (DbfDB4Lock(c, record) != 0) continue;
                // fetch_add returns the earlier value, so anything but 0 means the other process
                // was inside its lock at that moment.
                if (holders->fetch_add(1) != 0) overlaps->fetch_add(1);
                (record == 0 ? fileGrants : recordGrants)->fetch_add(1);
                usleep(500);
                // Counted down before the unlock. The other way round, the next holder could get
                // in first, find the old count and report an overlap that never happened.
                holders->fetch_sub(1);
                if (DbfUnlock(c, record) != 0) return 2;
                // The pauses differ between the two and grow with each round, which gets them out
                // of step: in round 3 record 2 waits 2500 microseconds and the file locker 1100.
                usleep(useconds_t(200 + 700 * record + 300 * i));
            }
            return DbfClose(c) == 0 ? 0 : 3;
        };
    };
    pid_t recordLocker = Spawn(worker(2));
    pid_t fileLocker = Spawn(worker(0));
    EXPECT_EQ(Wait(recordLocker), 0);
    EXPECT_EQ(Wait(fileLocker), 0);
    EXPECT_EQ(overlaps->load(), 0);
    // Without at least one grant on each side, a count of zero overlaps would prove nothing.
    EXPECT_GT(fileGrants->load(), 0);
    EXPECT_GT(recordGrants->load(), 0);
    munmap(shared, sizeof(std::atomic<int>) * 4);
}

}  // namespace
