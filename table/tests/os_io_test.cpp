// Reading and writing through the engine's file handles: whole counts, 64-bit
// offsets, the current position, sizes, and transfers interrupted by signals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "io_fault.h"
#include "os/os.h"
#include "os_fixture.h"
#include "tabkit.h"

using namespace tk::os;

namespace {

class IoTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(CreateFile(dir_.File("T.DBF").c_str(), &file_).ok()); }
    void TearDown() override { (void)CloseFile(file_); }
    TempDir dir_;
    FileHandle file_ = kNoFile;
};

// The transfer hook: the k-th call fails with its errno and leaves the file alone,
// an EINTR from it is asked again, writes past a full disk fail, and other files and
// the transfers after the hook is gone are not touched.
TEST_F(IoTest, TheHookFailsTheTransfersItIsAskedTo)
{
    ASSERT_EQ(WriteAt(file_, "0123456789", 10, 0), 10);
    char buffer[10] = {};
    {
        tktest::IoFault fault(file_);
        fault.FailNth(tktest::IoFault::IoOp::Write, 2, EIO);
        EXPECT_EQ(WriteAt(file_, "ab", 2, 0), 2);
        errno = 0;
        EXPECT_EQ(WriteAt(file_, "cd", 2, 2), -1);
        EXPECT_EQ(errno, EIO);
        EXPECT_EQ(Write(file_, "ef", 2), 2);  // the third write goes through again
        fault.FailNth(tktest::IoFault::IoOp::Read, 1, EINTR);
        EXPECT_EQ(ReadAt(file_, buffer, 10, 0), 10);
        EXPECT_EQ(fault.calls(tktest::IoFault::IoOp::Read), 2) << "asked again after EINTR";
        fault.DiskFullAt(12);
        EXPECT_EQ(WriteAt(file_, "xyz", 3, 10), -1);
        EXPECT_EQ(errno, ENOSPC);
        EXPECT_EQ(WriteAt(file_, "xy", 2, 10), 2);
        FileHandle other = kNoFile;
        ASSERT_TRUE(CreateFile(dir_.File("U.DBF").c_str(), &other).ok());
        EXPECT_EQ(WriteAt(other, "xyz", 3, 20), 3);
        (void)CloseFile(other);
    }
    EXPECT_EQ(std::string(buffer, 10), "ef23456789");
    EXPECT_EQ(WriteAt(file_, "xyz", 3, 100), 3);
    EXPECT_EQ(FileSize(file_), 103);
}

TEST_F(IoTest, PositionedTransfersBeyondFourGigabytes)
{
    const uint64_t far = 5'000'000'000ULL;
    ASSERT_EQ(WriteAt(file_, "tail", 4, far), 4);
    EXPECT_EQ(FileSize(file_), int64_t(far + 4));
    char back[4] = {};
    EXPECT_EQ(ReadAt(file_, back, 4, far), 4);
    EXPECT_EQ(std::memcmp(back, "tail", 4), 0);
    char hole[3] = {'x', 'x', 'x'};
    EXPECT_EQ(ReadAt(file_, hole, 3, far - 3), 3);
    EXPECT_EQ(std::memcmp(hole, "\0\0\0", 3), 0);
}

TEST_F(IoTest, ReadsStopShortOnlyAtTheEndOfTheFile)
{
    std::vector<char> data(1 << 20);
    for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7);
    ASSERT_EQ(WriteAt(file_, data.data(), data.size(), 0), int64_t(data.size()));
    std::vector<char> back(data.size() + 100, '\0');
    EXPECT_EQ(ReadAt(file_, back.data(), back.size(), 0), int64_t(data.size()));
    EXPECT_EQ(std::memcmp(back.data(), data.data(), data.size()), 0);
    EXPECT_EQ(ReadAt(file_, back.data(), 10, data.size() + 5), 0);
}

TEST_F(IoTest, CurrentPositionTransfers)
{
    ASSERT_EQ(Write(file_, "abcdef", 6), 6);
    EXPECT_EQ(Seek(file_, 0, Whence::Current), 6);
    EXPECT_EQ(Seek(file_, 1, Whence::Start), 1);
    char two[2];
    EXPECT_EQ(Read(file_, two, 2), 2);
    EXPECT_EQ(std::string(two, 2), "bc");
    EXPECT_EQ(Seek(file_, -1, Whence::End), 5);
    EXPECT_EQ(Read(file_, two, 2), 1);
    EXPECT_EQ(two[0], 'f');
    EXPECT_EQ(Seek(file_, -100, Whence::Start), -1);
}

TEST_F(IoTest, SizesAndFlush)
{
    EXPECT_TRUE(SetFileSize(file_, 1000).ok());
    EXPECT_EQ(FileSize(file_), 1000);
    EXPECT_TRUE(SetFileSize(file_, 10).ok());
    EXPECT_EQ(FileSize(file_), 10);
    EXPECT_TRUE(Flush(file_).ok());
}

TEST_F(IoTest, ReadOnlyHandlesRefuseWrites)
{
    (void)CloseFile(file_);  // made by a create, it excludes every other open
    file_ = kNoFile;
    FileHandle reader = kNoFile;
    ASSERT_TRUE(
        OpenFile(dir_.File("T.DBF").c_str(), TK_OPEN_READONLY, FileRole::Table, &reader).ok());
    EXPECT_EQ(WriteAt(reader, "x", 1, 0), -1);
    EXPECT_EQ(Write(reader, "x", 1), -1);
    (void)CloseFile(reader);
}

TEST(IoFailures, BadHandlesAndOffsetsFail)
{
    char c = 0;
    EXPECT_EQ(ReadAt(kNoFile, &c, 1, 0), -1);
    EXPECT_EQ(WriteAt(kNoFile, &c, 1, 0), -1);
    EXPECT_EQ(FileSize(kNoFile), -1);
    EXPECT_EQ(SetFileSize(kNoFile, 0).code(), -1);
    EXPECT_EQ(Flush(kNoFile).code(), -1);
    EXPECT_EQ(CloseFile(kNoFile).code(), -1);
    TempDir dir;
    FileHandle file = kNoFile;
    ASSERT_TRUE(CreateFile(dir.File("T.DBF").c_str(), &file).ok());
    EXPECT_EQ(ReadAt(file, &c, 1, UINT64_MAX), -1);
    EXPECT_EQ(WriteAt(file, &c, 1, uint64_t(INT64_MAX)), -1);
    (void)CloseFile(file);
}

void IgnoreSignal(int) {}

// A timer signal every 5 ms, installed without SA_RESTART, so that blocked reads and
// writes fail with EINTR or return short counts while it lasts.
class SignalStorm {
public:
    SignalStorm()
    {
        struct sigaction action {};
        action.sa_handler = IgnoreSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        sigaction(SIGALRM, &action, &previous_);
        itimerval every5ms{{0, 5000}, {0, 5000}};
        setitimer(ITIMER_REAL, &every5ms, nullptr);
    }
    ~SignalStorm()
    {
        itimerval off{};
        setitimer(ITIMER_REAL, &off, nullptr);
        sigaction(SIGALRM, &previous_, nullptr);
    }

private:
    struct sigaction previous_ {};
};

constexpr size_t kPipeTotal = 4 << 20;  // far more than a pipe holds
constexpr size_t kPiece = 65536;

char PatternAt(size_t i)
{
    return char(i % 251);
}

bool IsPattern(const std::vector<char>& data)
{
    for (size_t i = 0; i < data.size(); ++i)
        if (data[i] != PatternAt(i)) return false;
    return true;
}

// The other end of the pipe works in small pieces with pauses (a forked child has no
// timer of its own, so it is not interrupted).
TEST(IoInterrupted, ReadsSurviveSignalsAndShortCounts)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    Child writer([&](Child&) {
        close(ends[0]);
        std::vector<char> data(kPipeTotal);
        for (size_t i = 0; i < kPipeTotal; ++i) data[i] = PatternAt(i);
        for (size_t done = 0; done < kPipeTotal; done += kPiece) {
            if (write(ends[1], data.data() + done, kPiece) != ssize_t(kPiece)) return 1;
            usleep(1000);
        }
        return 0;
    });
    close(ends[1]);
    std::vector<char> got(kPipeTotal);
    int64_t n;
    {
        SignalStorm storm;
        n = Read(ends[0], got.data(), kPipeTotal);
    }
    close(ends[0]);
    EXPECT_EQ(n, int64_t(kPipeTotal));
    EXPECT_TRUE(IsPattern(got));
    EXPECT_EQ(writer.Wait(), 0);
}

TEST(IoInterrupted, WritesSurviveSignalsAndShortCounts)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    Child reader([&](Child&) {
        close(ends[1]);
        std::vector<char> got(kPipeTotal);
        size_t done = 0;
        while (done < kPipeTotal) {
            ssize_t n = read(ends[0], got.data() + done, std::min(kPiece, kPipeTotal - done));
            if (n <= 0) return 1;
            done += size_t(n);
            usleep(500);
        }
        return IsPattern(got) ? 0 : 2;
    });
    close(ends[0]);
    std::vector<char> data(kPipeTotal);
    for (size_t i = 0; i < kPipeTotal; ++i) data[i] = PatternAt(i);
    int64_t n;
    {
        SignalStorm storm;
        n = Write(ends[1], data.data(), kPipeTotal);
    }
    close(ends[1]);
    EXPECT_EQ(n, int64_t(kPipeTotal));
    EXPECT_EQ(reader.Wait(), 0);
}

}  // namespace
