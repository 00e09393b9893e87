// A created index is handed to its slot without ever being free for another handle:
// a rival that opens the index exclusively the moment the engine opens the index's
// name again would take it from under the create.  The rival sits in this program's
// open(2), which the engine's file layer calls, so the test needs no timing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <string>

#include "index_fixture.h"
#include "os/file_handle.h"
#include "os/os.h"

namespace {

// Armed with a path, the rival tries an exclusive open of it at every open of that
// path by someone else, until it gets one.
struct Rival {
    std::string path;
    bool armed = false;
    tk::os::File held;
};
Rival gRival;

}  // namespace

extern "C" int open(const char* path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = mode_t(va_arg(args, int));
        va_end(args);
    }
    if (gRival.armed && gRival.path == path) {
        gRival.armed = false;
        tk::os::FileHandle fd = tk::os::kNoFile;
        if (tk::os::OpenFile(path, TK_OPEN_EXCLUSIVE, tk::os::FileRole::Table, &fd).ok())
            (void)gRival.held.Reset(fd);
        else
            gRival.armed = true;
    }
    return int(syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

namespace {

int16_t OpenAs(const std::string& path, int16_t mode, tk::os::File* out)
{
    tk::os::FileHandle fd = tk::os::kNoFile;
    const int16_t code = tk::os::OpenFile(path.c_str(), mode, tk::os::FileRole::Table, &fd).code();
    (void)out->Reset(fd);
    return code;
}

TEST(IndexCreateHandover, NoOtherHandleCanTakeTheNewIndexBeforeItsSlot)
{
    struct Case {
        int16_t tableMode;
        int16_t sharedOpen;  // what another shared open of the new index gives
    };
    for (const Case c : {Case{TK_OPEN_SHARED, 0}, Case{TK_OPEN_EXCLUSIVE, TK_ERR_ACCESS}}) {
        SCOPED_TRACE(c.tableMode);
        tktest::TempDir dir;
        const std::string table = dir / "CHECKS.DBF";
        const std::string index = dir / "PAYEE.NDX";
        DbfTable* made = tktest::CreateTable(table, idxtest::CheckbookFields());
        ASSERT_NE(made, nullptr);
        for (int i = 0; i < 6; ++i)
            ASSERT_NO_FATAL_FAILURE(idxtest::Append(made, idxtest::Sample(i)));
        DbfClose(made);
        int16_t status = 1;
        DbfTable* t = DbfOpen(table.c_str(), c.tableMode, &status);
        ASSERT_NE(t, nullptr);

        gRival.path = index;
        gRival.armed = true;
        EXPECT_EQ(IndexCreate(t, index.c_str(), "PAYEE", 0), 0);
        gRival.armed = false;
        EXPECT_FALSE(gRival.held.isOpen()) << "another handle held the new index";
        (void)gRival.held.Reset();

        // The slot holds the index with the share of the table's mode, and serves.
        tk::os::File other;
        EXPECT_EQ(OpenAs(index, TK_OPEN_EXCLUSIVE, &other), TK_ERR_ACCESS);
        EXPECT_EQ(OpenAs(index, TK_OPEN_SHARED, &other), c.sharedOpen);
        (void)other.Reset();
        EXPECT_LE(DbfSeek(t, "GROCER"), TK_SEEK_FOUND_SHORTER);
        EXPECT_EQ(idxtest::Field(t, "PAYEE").substr(0, 7), "GROCER ");
        EXPECT_EQ(idxtest::Walk(t).size(), 6u);

        // A new index gets the mode of a new file.
        const mode_t mask = umask(0);
        umask(mask);
        struct stat st {};
        ASSERT_EQ(stat(index.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
        EXPECT_EQ(IndexClose(t, 0), 0);
        EXPECT_EQ(OpenAs(index, TK_OPEN_EXCLUSIVE, &other), 0);
        (void)other.Reset();
        DbfClose(t);
    }
}

}  // namespace
