/*
 * Exercises replaceFileAtomically and createFileExclusively directly, and through ProfileStore
 * where opening, links or a crash matter. A hook that runs between writing the temporary file and
 * renaming it lets the tests look at both files, or end the process, at that moment. The remaining
 * tests check what is on disk afterwards: contents, permissions, the link, and the number of
 * directory entries, which shows whether a temporary file stayed behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "atomic_file.h"
#include "profile_store.h"
#include "temp_dir.h"

namespace kobel::profile {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

std::size_t entriesIn(const std::filesystem::path& dir)
{
    // A default-constructed iterator is the end; "." and ".." are skipped, so a directory holding
    // just the profile counts 1.
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

class AtomicReplace : public ::testing::Test {
protected:
    // The hook outlives the test that set it, and its lambda may refer to that test's locals, so
    // it is cleared after each test.
    void TearDown() override { setBeforeRenameHookForTesting({}); }
    TempDir dir;
};

TEST_F(AtomicReplace, ReplacesTheFileAndLeavesNoTemporaryFile)
{
    std::string path = dir.file("a.KBK");
    writeFile(path, "old");
    // The length 9 (3 + NUL + 5) is given because a plain literal would stop at the NUL.
    ASSERT_TRUE(replaceFileAtomically(path, std::string("new\0bytes", 9)));
    EXPECT_EQ(readFile(path), std::string("new\0bytes", 9));
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST_F(AtomicReplace, NewFileIsOnDiskBeforeTheRename)
{
    std::string path = dir.file("a.KBK");
    writeFile(path, "old");
    std::string seenTemp, seenOld;
    // Both files are read inside the hook: the new bytes must be complete under the temporary name
    // while the old ones still stand under the real name.
    setBeforeRenameHookForTesting([&](const std::string& temp) {
        seenTemp = readFile(temp);
        seenOld = readFile(path);
    });
    ASSERT_TRUE(replaceFileAtomically(path, "new"));
    EXPECT_EQ(seenTemp, "new");
    EXPECT_EQ(seenOld, "old");
}

// A process that dies between writing the temporary file and renaming it leaves the old
// profile whole; the next open reads it and the next write succeeds.
TEST_F(AtomicReplace, CrashBeforeRenameLeavesTheOldProfileWhole)
{
    std::string path = dir.file("HOME.KBK");
    {
        auto store = ProfileStore::open(path);
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->write("Kobel", "database", "HOME.DBF"));
    }
    std::string before = readFile(path);

    // The statement runs in a child process, so the parent's hook stays unset. Exit code 7 proves
    // that the write got as far as the hook; _exit ends the child without running destructors.
    EXPECT_EXIT(
        {
            setBeforeRenameHookForTesting([](const std::string&) { ::_exit(7); });
            auto store = ProfileStore::open(path);
            store->write("Kobel", "database", "OTHER.DBF");
        },
        ::testing::ExitedWithCode(7), "");

    EXPECT_EQ(readFile(path), before);
    auto store = ProfileStore::open(path);
    ASSERT_TRUE(store);
    ASSERT_NE(store->find("Kobel", "database"), nullptr);
    EXPECT_EQ(*store->find("Kobel", "database"), "HOME.DBF");
    // This also shows that the dead child's lock does not block later writers: the kernel drops a
    // flock when its descriptors close.
    EXPECT_TRUE(store->write("Kobel", "database", "NEXT.DBF"));
    EXPECT_EQ(*ProfileStore::open(path)->find("Kobel", "database"), "NEXT.DBF");
}

TEST_F(AtomicReplace, KeepsTheOldFilesPermissions)
{
    std::string path = dir.file("a.KBK");
    writeFile(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_TRUE(replaceFileAtomically(path, "new"));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask removes the file type bits from st_mode, leaving the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(AtomicReplace, WritesThroughASymbolicLink)
{
    std::string target = dir.file("real.KBK");
    std::string link = dir.file("link.KBK");
    {
        auto store = ProfileStore::open(target);
        ASSERT_TRUE(store);
    }
    std::filesystem::create_symlink(target, link);
    // open resolves the link to real.KBK before storing the path; a rename onto link.KBK itself
    // would turn the link into a regular file.
    ASSERT_TRUE(ProfileStore::open(link)->write("Kobel", "k", "v"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(*ProfileStore::open(target)->find("Kobel", "k"), "v");
}

TEST_F(AtomicReplace, FailureLeavesTheOldFile)
{
    std::string missingDir = dir.file("no/such/dir/a.KBK");
    EXPECT_FALSE(replaceFileAtomically(missingDir, "x"));
    EXPECT_FALSE(std::filesystem::exists(missingDir));
}

TEST_F(AtomicReplace, RefusedRenameLeavesNoTemporaryFile)
{
    std::string path = dir.file("a.KBK");
    std::filesystem::create_directories(path + "/inside");  // a rename cannot replace it
    EXPECT_FALSE(replaceFileAtomically(path, "new"));
    EXPECT_TRUE(std::filesystem::is_directory(path));
    // The one entry is the directory a.KBK itself.
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST_F(AtomicReplace, ExclusiveCreateNeverReplaces)
{
    std::string path = dir.file("a.KBK");
    writeFile(path, "someone else's");
    EXPECT_FALSE(createFileExclusively(path, "mine"));
    EXPECT_EQ(readFile(path), "someone else's");
}

}  // namespace
}  // namespace kobel::profile
