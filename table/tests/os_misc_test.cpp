// The critical section, memory blocks, today's date and the errno table.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "os/os.h"
#include "tabkit.h"

using namespace tk::os;

namespace {

TEST(CritSec, IsRecursiveAndExcludesOtherThreads)
{
    // Atomic because the other thread writes it while this thread reads it before the join.
    std::atomic<bool> entered{false};
    EnterCritSec();
    EnterCritSec();  // the same thread enters again
    std::thread other([&] {
        // The flag below is set only after the guard has been constructed, so it shows whether the
        // section let this thread in.
        CritSecGuard guard;
        entered = true;
    });
    // Undoes one of the two entries. A section that forgot the nesting would be free from here on
    // and the other thread would get in.
    ExitCritSec();
    // Gives the other thread time to reach the guard. If it is slower than that, the check below
    // still passes, so a busy machine cannot cause a false failure.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered.load());  // still held once
    ExitCritSec();
    other.join();
    EXPECT_TRUE(entered.load());
}

TEST(Memory, BlocksAreZeroFilled)
{
    // The sizes run from a single byte up to 3 << 20, which is 3145728 bytes.
    for (size_t size : {size_t(1), size_t(17), size_t(4096), size_t(3) << 20}) {
        auto* block = static_cast<unsigned char*>(MemAlloc(size));
        ASSERT_NE(block, nullptr);
        bool zero = true;
        for (size_t i = 0; i < size; ++i) zero = zero && block[i] == 0;
        EXPECT_TRUE(zero) << size;
        // Writes the last byte to use the block over its full requested length.
        block[size - 1] = 1;
        MemFree(block);
    }
    // A request for zero bytes still has to give a pointer that can be freed, so callers need no
    // special case.
    void* empty = MemAlloc(0);
    EXPECT_NE(empty, nullptr);
    MemFree(empty);
    MemFree(nullptr);
}

// Compared with date(1), which reads the clock and the time zone on its own.
TEST(Today, IsTheLocalDate)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Today() is read on both sides of date(1). If both readings agree on the day, date(1) ran
        // on that day too; if not, the second round tries again.
        Date before = Today();
        FILE* pipe = popen("date +%Y-%m-%d", "r");
        ASSERT_NE(pipe, nullptr);
        int y = 0, m = 0, d = 0;
        int read = fscanf(pipe, "%d-%d-%d", &y, &m, &d);
        pclose(pipe);
        ASSERT_EQ(read, 3);
        Date after = Today();
        if (before.day != after.day) continue;  // midnight passed meanwhile
        EXPECT_EQ(after.year, y);
        EXPECT_EQ(after.month, m);
        EXPECT_EQ(after.day, d);
        return;
    }
}

TEST(StatusFromErrno, MapsOpenFailures)
{
    // One errno with the status expected for each file role. The two columns differ only for
    // ENOENT and ENOTDIR, where a missing memo file has a status of its own.
    struct Case {
        int error;
        int16_t table;
        int16_t memo;
    };
    // Besides the mapped errors, EIO, ENOSPC and even 0 must give the general TK_ERR_OS.
    const Case cases[] = {
        {EACCES, TK_ERR_ACCESS, TK_ERR_ACCESS},
        {EPERM, TK_ERR_ACCESS, TK_ERR_ACCESS},
        {EROFS, TK_ERR_ACCESS, TK_ERR_ACCESS},
        {EAGAIN, TK_ERR_ACCESS, TK_ERR_ACCESS},
        {ENOLCK, TK_ERR_ACCESS, TK_ERR_ACCESS},
        {EISDIR, TK_ERR_ACCESS, TK_ERR_ACCESS},
        {ENOENT, TK_ERR_NOT_FOUND, TK_ERR_MEMO_OPEN},
        {ENOTDIR, TK_ERR_NOT_FOUND, TK_ERR_MEMO_OPEN},
        {EMFILE, TK_ERR_TOO_MANY_FILES, TK_ERR_TOO_MANY_FILES},
        {ENFILE, TK_ERR_TOO_MANY_FILES, TK_ERR_TOO_MANY_FILES},
        {EIO, TK_ERR_OS, TK_ERR_OS},
        {ENOSPC, TK_ERR_OS, TK_ERR_OS},
        {0, TK_ERR_OS, TK_ERR_OS},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StatusFromErrno(c.error, FileRole::Table).code(), c.table) << c.error;
        EXPECT_EQ(StatusFromErrno(c.error, FileRole::Memo).code(), c.memo) << c.error;
    }
}

}  // namespace
