// Share modes of table files between handles of one process and between processes,
// and creating over a file that is open elsewhere.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "os/os.h"
#include "os_fixture.h"
#include "tabkit.h"

using namespace tk::os;

namespace {

// Zero is outside the open modes, which run from 1 to 4, so it can share a table with them.
constexpr int16_t kCreate = 0;  // stands for CreateFile in the tables below

// Opens (or creates) `path` as `how` says; 0 and the handle, or the status.
int16_t OpenAs(const std::string& path, int16_t how, FileHandle* file)
{
    // CreateFile takes no mode, which is why creation needs a marker value of its own here.
    if (how == kCreate) return CreateFile(path.c_str(), file).code();
    return OpenFile(path.c_str(), how, FileRole::Table, file).code();
}

// The expected result for a pair of opens. A created file counts as held exclusively, and one
// exclusive side is enough for a refusal, whichever came first. Of the 25 ordered pairs of kWays,
// the 3 x 3 without an exclusive side may coexist and the other 16 are refused.
bool Excludes(int16_t first, int16_t second)
{
    auto exclusive = [](int16_t how) { return how == kCreate || how == TK_OPEN_EXCLUSIVE; };
    return exclusive(first) || exclusive(second);
}

// Uses the plain system calls, so the starting content does not depend on the functions under
// test. An ASSERT leaves only this function, not the test that called it.
void WriteFile(const std::string& path, const std::string& content)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, content.data(), content.size()), ssize_t(content.size()));
    close(fd);
}

// Reads through the library's own open, so callers first close handles that would exclude a
// read-only open. A refused open gives a marker text that equals no expected content, and the
// comparison then fails visibly.
std::string ReadWhole(const std::string& path)
{
    FileHandle file = kNoFile;
    if (!OpenFile(path.c_str(), TK_OPEN_READONLY, FileRole::Table, &file).ok()) return "<no open>";
    // Sized from the open handle, so an emptied file comes back as an empty string.
    std::string content(size_t(FileSize(file)), '\0');
    ReadAt(file, content.data(), content.size(), 0);
    (void)CloseFile(file);
    return content;
}

const int16_t kWays[] = {TK_OPEN_SHARED, TK_OPEN_EXCLUSIVE, TK_OPEN_READONLY, TK_OPEN_NOHDRLOCK,
                         kCreate};

// Gives each test a fresh directory holding a ten-byte table file. The bytes are not a valid
// table; these tests need only a file whose content can be compared.
class ShareTest : public ::testing::Test {
protected:
    void SetUp() override { WriteFile(path_, "0123456789"); }
    TempDir dir_;
    // The initializer calls dir_, so dir_ has to stay declared before path_.
    std::string path_ = dir_.File("T.DBF");
};

TEST_F(ShareTest, HandlesOfOneProcessExcludeAsTheirModesSay)
{
    // Runs through all ordered pairs, since the result must not depend on which side came first. A
    // pair with kCreate empties the file for the later rounds, which does no harm because only the
    // status and the handle are checked.
    for (int16_t first : kWays) {
        for (int16_t second : kWays) {
            SCOPED_TRACE(testing::Message() << "first " << first << ", second " << second);
            FileHandle a = kNoFile, b = kNoFile;
            ASSERT_EQ(OpenAs(path_, first, &a), 0);
            int16_t code = OpenAs(path_, second, &b);
            EXPECT_EQ(code, Excludes(first, second) ? TK_ERR_ACCESS : 0);
            // The handle must stay kNoFile exactly when the open failed, so callers can test
            // either one.
            EXPECT_EQ(b == kNoFile, code != 0);
            if (b != kNoFile) (void)CloseFile(b);
            (void)CloseFile(a);
        }
    }
}

TEST_F(ShareTest, AnotherProcessIsExcludedByOurOpen)
{
    for (int16_t ours : kWays) {
        for (int16_t theirs : kWays) {
            SCOPED_TRACE(testing::Message() << "ours " << ours << ", theirs " << theirs);
            FileHandle a = kNoFile;
            ASSERT_EQ(OpenAs(path_, ours, &a), 0);
            // The child tries the second open while this process still holds the first.
            Child child([&](Child&) {
                FileHandle b = kNoFile;
                int16_t code = OpenAs(path_, theirs, &b);
                // Three results keep the cases apart: 0 for opened, 1 for refused access, and 2
                // for any other error, which matches neither expected value.
                return code == 0 ? 0 : code == TK_ERR_ACCESS ? 1 : 2;
            });
            EXPECT_EQ(child.Wait(), Excludes(ours, theirs) ? 1 : 0);
            (void)CloseFile(a);
        }
    }
}

TEST_F(ShareTest, OurOpenIsExcludedByAnotherProcess)
{
    for (int16_t theirs : kWays) {
        for (int16_t ours : kWays) {
            SCOPED_TRACE(testing::Message() << "theirs " << theirs << ", ours " << ours);
            // Here the child holds the file first. It reports Ready only after its open and then
            // waits, so its share is in force during the parent's attempt. If the open fails it
            // returns 1 without reporting.
            Child child([&](Child& self) {
                FileHandle b = kNoFile;
                if (OpenAs(path_, theirs, &b) != 0) return 1;
                self.Ready();
                self.WaitForRelease();
                return 0;
            });
            // Without this wait the parent could open the file before the child did, and the pair
            // would be tested in the wrong order.
            ASSERT_TRUE(child.WaitReady());
            FileHandle a = kNoFile;
            int16_t code = OpenAs(path_, ours, &a);
            EXPECT_EQ(code, Excludes(theirs, ours) ? TK_ERR_ACCESS : 0);
            if (a != kNoFile) (void)CloseFile(a);
            // Released only after the parent's attempt, as the end of the child would also end its
            // share.
            child.Release();
            EXPECT_EQ(child.Wait(), 0);
        }
    }
}

TEST_F(ShareTest, CreateNeverTruncatesAFileOpenElsewhere)
{
    // The creation is refused in every mode, even beside a read-only handle, because it would cut
    // the content away under the reader.
    for (int16_t mode : {TK_OPEN_SHARED, TK_OPEN_READONLY, TK_OPEN_EXCLUSIVE}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        FileHandle mine = kNoFile;
        ASSERT_EQ(OpenAs(path_, mode, &mine), 0);
        FileHandle created = kNoFile;
        // Tried first within this process and then from a child, since both kinds of holder have
        // to be noticed.
        EXPECT_EQ(CreateFile(path_.c_str(), &created).code(), TK_ERR_ACCESS);
        Child child([&](Child&) {
            FileHandle theirs = kNoFile;
            return CreateFile(path_.c_str(), &theirs).code() == TK_ERR_ACCESS ? 0 : 1;
        });
        EXPECT_EQ(child.Wait(), 0);
        (void)CloseFile(mine);
        // All ten bytes are still there, so the refusal came before any truncation. The handle is
        // closed first because the exclusive mode would shut out this read as well.
        EXPECT_EQ(ReadWhole(path_), "0123456789");
    }
}

TEST_F(ShareTest, CreateOverAClosedFileEmptiesIt)
{
    FileHandle file = kNoFile;
    ASSERT_TRUE(CreateFile(path_.c_str(), &file).ok());
    // With no other holder the ten old bytes are gone.
    EXPECT_EQ(FileSize(file), 0);
    (void)CloseFile(file);
}

TEST_F(ShareTest, CreateMakesANewFile)
{
    std::string fresh = dir_.File("NEW.DBF");
    FileHandle file = kNoFile;
    ASSERT_TRUE(CreateFile(fresh.c_str(), &file).ok());
    // WriteAt returns the number of bytes written, which also shows that the created handle can be
    // written to.
    EXPECT_EQ(WriteAt(file, "abc", 3, 0), 3);
    (void)CloseFile(file);
    EXPECT_EQ(ReadWhole(fresh), "abc");
}

TEST_F(ShareTest, ClosingReleasesTheShareLock)
{
    FileHandle a = kNoFile, b = kNoFile;
    ASSERT_TRUE(OpenFile(path_.c_str(), TK_OPEN_EXCLUSIVE, FileRole::Table, &a).ok());
    ASSERT_TRUE(CloseFile(a).ok());
    // A second exclusive open is the strictest probe: a share of any kind left over from the first
    // handle would refuse it.
    ASSERT_TRUE(OpenFile(path_.c_str(), TK_OPEN_EXCLUSIVE, FileRole::Table, &b).ok());
    (void)CloseFile(b);
}

// OpenIndexFile returns the handle itself and kNoFile on failure, with no status. Its last
// argument asks for creation, which must obey the shares of other handles just as CreateFile does.
TEST_F(ShareTest, IndexFilesShareLikeTables)
{
    FileHandle table = kNoFile;
    ASSERT_TRUE(OpenFile(path_.c_str(), TK_OPEN_SHARED, FileRole::Table, &table).ok());
    EXPECT_EQ(OpenIndexFile(path_.c_str(), TK_OPEN_EXCLUSIVE, false), kNoFile);
    EXPECT_EQ(OpenIndexFile(path_.c_str(), TK_OPEN_SHARED, true), kNoFile);  // no truncation
    FileHandle shared = OpenIndexFile(path_.c_str(), TK_OPEN_READONLY, false);
    EXPECT_NE(shared, kNoFile);
    (void)CloseFile(shared);
    (void)CloseFile(table);
    // Neither the refused creation nor the plain opens changed the table.
    EXPECT_EQ(ReadWhole(path_), "0123456789");

    FileHandle created = OpenIndexFile(path_.c_str(), TK_OPEN_SHARED, true);
    ASSERT_NE(created, kNoFile);
    EXPECT_EQ(FileSize(created), 0);
    FileHandle second = OpenIndexFile(path_.c_str(), TK_OPEN_SHARED, false);  // shared after create
    EXPECT_NE(second, kNoFile);
    (void)CloseFile(second);
    (void)CloseFile(created);
}

TEST(OpenFailures, StatusesOfTheOpenTable)
{
    TempDir dir;
    FileHandle file = kNoFile;
    std::string missing = dir.File("MISSING.DBF");
    // The same missing path gives a different status for each role: not found for a table, and a
    // memo status for a memo file.
    EXPECT_EQ(OpenFile(missing.c_str(), TK_OPEN_SHARED, FileRole::Table, &file).code(),
              TK_ERR_NOT_FOUND);
    EXPECT_EQ(file, kNoFile);
    EXPECT_EQ(OpenFile(missing.c_str(), TK_OPEN_SHARED, FileRole::Memo, &file).code(),
              TK_ERR_MEMO_OPEN);
    std::string inMissingDir = dir.File("NODIR/T.DBF");
    EXPECT_EQ(OpenFile(inMissingDir.c_str(), TK_OPEN_SHARED, FileRole::Table, &file).code(),
              TK_ERR_NOT_FOUND);
    EXPECT_EQ(CreateFile(inMissingDir.c_str(), &file).code(), TK_ERR_NOT_FOUND);
    std::string directory = dir.File("");
    // The system lets a directory be opened for reading, so this refusal needs a check of the file
    // type. The shared open below asks for write access, which the system itself denies on a
    // directory.
    EXPECT_EQ(OpenFile(directory.c_str(), TK_OPEN_READONLY, FileRole::Table, &file).code(),
              TK_ERR_ACCESS);
    EXPECT_EQ(OpenFile(directory.c_str(), TK_OPEN_SHARED, FileRole::Table, &file).code(),
              TK_ERR_ACCESS);
    EXPECT_EQ(CreateFile(directory.c_str(), &file).code(), TK_ERR_ACCESS);
    // 300 characters exceed the 255 bytes that common Linux file systems allow in one name. The
    // result is the same as for a missing file.
    std::string tooLong = dir.File(std::string(300, 'x'));
    EXPECT_EQ(OpenFile(tooLong.c_str(), TK_OPEN_SHARED, FileRole::Table, &file).code(),
              TK_ERR_NOT_FOUND);
    EXPECT_EQ(OpenIndexFile(missing.c_str(), TK_OPEN_SHARED, false), kNoFile);
}

TEST(OpenFailures, TooManyOpenFiles)
{
    TempDir dir;
    std::string path = dir.File("T.DBF");
    WriteFile(path, "x");
    // Runs in a child because the lowered limit and the used-up descriptors would spoil the tests
    // that follow.
    Child child([&](Child&) {
        rlimit few{32, 32};
        if (setrlimit(RLIMIT_NOFILE, &few) != 0) return 3;
        // Takes descriptors until none is left. They stay open on purpose, so the next open has to
        // fail for lack of one.
        while (open("/dev/null", O_RDONLY) >= 0) {
        }
        FileHandle file = kNoFile;
        if (OpenFile(path.c_str(), TK_OPEN_SHARED, FileRole::Table, &file).code() !=
            TK_ERR_TOO_MANY_FILES)
            return 1;
        // Creation must report the same shortage. The child returns 3 for a failed setup, 1 for a
        // wrong open and 2 for a wrong creation.
        return CreateFile(dir.File("N.DBF").c_str(), &file).code() == TK_ERR_TOO_MANY_FILES ? 0 : 2;
    });
    EXPECT_EQ(child.Wait(), 0);
}

TEST(OpenFailures, AFifoIsRefusedWithoutBlocking)
{
    TempDir dir;
    std::string fifo = dir.File("PIPE.DBF");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    FileHandle file = kNoFile;
    // A plain read-only open of a FIFO waits until a writer appears, and here none ever does, so a
    // blocking open would hang the test.
    EXPECT_EQ(OpenFile(fifo.c_str(), TK_OPEN_READONLY, FileRole::Table, &file).code(),
              TK_ERR_ACCESS);
    EXPECT_EQ(CreateFile(fifo.c_str(), &file).code(), TK_ERR_ACCESS);
}

// Run by an unprivileged user: as root, a child drops to "nobody" first.
TEST(OpenFailures, WithoutPermissionTheOpenIsDenied)
{
    TempDir dir;
    std::string path = dir.File("T.DBF");
    WriteFile(path, "x");
    // Even the owner has no write permission now, so an ordinary user needs no change of identity.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // Others must be able to pass through the directory, or the child could not reach the file at
    // all.
    ASSERT_EQ(chmod(std::filesystem::path(path).parent_path().c_str(), 0755), 0);
    Child child([&](Child&) {
        const uid_t nobody = 65534;
        // The group is changed first, because after setuid the process no longer has the right to
        // change it.
        if (geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0)) return 3;
        FileHandle file = kNoFile;
        if (OpenFile(path.c_str(), TK_OPEN_SHARED, FileRole::Table, &file).code() != TK_ERR_ACCESS)
            return 1;
        if (CreateFile(path.c_str(), &file).code() != TK_ERR_ACCESS) return 2;
        // Reading still works, so the two refusals came from the missing write permission and not
        // from the path.
        return OpenFile(path.c_str(), TK_OPEN_READONLY, FileRole::Table, &file).ok() ? 0 : 4;
    });
    EXPECT_EQ(child.Wait(), 0);
}

TEST(OpenFlags, DescriptorsAreNotInherited)
{
    TempDir dir;
    std::string path = dir.File("T.DBF");
    FileHandle file = kNoFile;
    ASSERT_TRUE(CreateFile(path.c_str(), &file).ok());
    // The flag closes the descriptor on exec, so a program started by this process does not keep
    // the table open.
    EXPECT_TRUE(fcntl(file, F_GETFD) & FD_CLOEXEC);
    (void)CloseFile(file);
    ASSERT_TRUE(OpenFile(path.c_str(), TK_OPEN_READONLY, FileRole::Table, &file).ok());
    EXPECT_TRUE(fcntl(file, F_GETFD) & FD_CLOEXEC);
    // A descriptor left non-blocking would show here; callers get an ordinary one.
    EXPECT_FALSE(fcntl(file, F_GETFL) & O_NONBLOCK);
    (void)CloseFile(file);
}

}  // namespace
