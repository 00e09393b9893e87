/*
 * Tests ProfileStore on real files: opening, writing, removing, and what happens with foreign
 * files and failed writes. Reopening the path checks what reached the disk, while asking the same
 * store checks its copy in memory. Together the tests hold the store to two rules: a change is
 * applied to what the file holds at that moment, and the memory copy changes only after the file
 * has been replaced.
 */
#include "profile_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "temp_dir.h"

namespace kobel::profile {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

TEST(ProfileStore, OpenCreatesAMissingFile)
{
    TempDir dir;
    std::string path = dir.file("NEW.KBK");
    auto store = ProfileStore::open(path);
    ASSERT_TRUE(store);
    EXPECT_TRUE(std::filesystem::exists(path));
    // An application without keys gives null, not an empty map.
    EXPECT_EQ(store->application("Kobel"), nullptr);
    EXPECT_FALSE(store->openedForeignFile());
}

TEST(ProfileStore, OpenFailsWhereNoFileCanBeMade)
{
    TempDir dir;
    // The file is missing, and creating it fails because its directory is missing too.
    EXPECT_FALSE(ProfileStore::open(dir.file("missing/NEW.KBK")));
    EXPECT_FALSE(ProfileStore::open(dir.path().string()));  // a directory
    // An empty path is refused before any file access.
    EXPECT_FALSE(ProfileStore::open(""));
}

TEST(ProfileStore, ValuesSurviveReopenByteForByte)
{
    TempDir dir;
    std::string path = dir.file("A.KBK");
    // Ten bytes: NUL, control and high bytes, both line-end characters, and the characters that
    // have a meaning in the file's layout.
    const std::string binary("\x00\x01\xff\x80\n\r\\=[]", 10);
    {
        auto store = ProfileStore::open(path);
        ASSERT_TRUE(store->write("Kobel", "bin", binary));
        ASSERT_TRUE(store->write("Kobel", "text", "Grocery & Co."));
        ASSERT_TRUE(store->write("Other", "text", "kept apart"));
        ASSERT_TRUE(store->write("Kobel", "text", "replaced"));
    }
    // The first store ended with its block, so these values come from the file.
    auto store = ProfileStore::open(path);
    ASSERT_TRUE(store->find("Kobel", "bin"));
    EXPECT_EQ(*store->find("Kobel", "bin"), binary);
    EXPECT_EQ(*store->find("Kobel", "text"), "replaced");
    EXPECT_EQ(*store->find("Other", "text"), "kept apart");
    EXPECT_EQ(store->find("Kobel", "missing"), nullptr);
    EXPECT_EQ(store->find("kobel", "text"), nullptr);  // names keep their case
}

TEST(ProfileStore, RemoveKeysAndApplications)
{
    TempDir dir;
    std::string path = dir.file("A.KBK");
    auto store = ProfileStore::open(path);
    ASSERT_TRUE(store->write("A", "one", "1"));
    ASSERT_TRUE(store->write("A", "two", "2"));
    ASSERT_TRUE(store->write("B", "one", "1"));
    EXPECT_TRUE(store->remove("A", "one"));
    // The edit finds nothing to remove, so update succeeds without writing.
    EXPECT_TRUE(store->remove("A", "never there"));
    EXPECT_TRUE(store->removeApplication("B"));
    // A second store reads the file, which shows that the removals were written and not just made
    // in memory.
    auto again = ProfileStore::open(path);
    EXPECT_EQ(again->find("A", "one"), nullptr);
    EXPECT_NE(again->find("A", "two"), nullptr);
    EXPECT_EQ(again->application("B"), nullptr);
}

TEST(ProfileStore, WritesThroughTwoHandlesAreBothKept)
{
    TempDir dir;
    std::string path = dir.file("A.KBK");
    auto first = ProfileStore::open(path);
    // Both stores are opened while the file is empty, so neither has the other's key in memory.
    auto second = ProfileStore::open(path);
    ASSERT_TRUE(first->write("Kobel", "sort", "1"));
    // The write rereads the file, finds sort=1 there, adds check=2 and writes both; writing from
    // the store's own memory would have lost sort.
    ASSERT_TRUE(second->write("Kobel", "check", "2"));
    EXPECT_NE(second->find("Kobel", "sort"), nullptr);  // the handle now holds both
    auto reopened = ProfileStore::open(path);
    EXPECT_EQ(*reopened->find("Kobel", "sort"), "1");
    EXPECT_EQ(*reopened->find("Kobel", "check"), "2");
}

TEST(ProfileStore, RefusesEmptyNames)
{
    TempDir dir;
    auto store = ProfileStore::open(dir.file("A.KBK"));
    // Empty names are refused before the lock is taken or the file read; decodeProfile would
    // reject a file that contained one.
    EXPECT_FALSE(store->write("", "key", "v"));
    EXPECT_FALSE(store->write("Kobel", "", "v"));
}

TEST(ProfileStore, ForeignFileReadsEmptyAndIsLeftAlone)
{
    TempDir dir;
    std::string path = dir.file("FOREIGN.KBK");
    // It looks like a profile at first, but has no magic line and no final LF.
    const std::string foreign = "[Kobel]\nversion=1\n\x01\x02 binary junk";
    writeFile(path, foreign);
    {
        auto store = ProfileStore::open(path);
        ASSERT_TRUE(store);
        EXPECT_TRUE(store->openedForeignFile());
        EXPECT_EQ(store->application("Kobel"), nullptr);
        // The file counts as empty for the edit too, so the key in its text is not seen.
        EXPECT_TRUE(store->remove("Kobel", "version"));  // nothing to remove: no write
    }
    EXPECT_EQ(readFile(path), foreign);
}

TEST(ProfileStore, WriteReplacesAForeignFile)
{
    TempDir dir;
    std::string path = dir.file("FOREIGN.KBK");
    writeFile(path, "junk");
    // The edit starts from empty data, so nothing of the old contents is carried over.
    ASSERT_TRUE(ProfileStore::open(path)->write("Kobel", "k", "v"));
    auto store = ProfileStore::open(path);
    // The flag is set from what a store finds on opening, and this one finds a valid profile.
    EXPECT_FALSE(store->openedForeignFile());
    EXPECT_EQ(*store->find("Kobel", "k"), "v");
}

TEST(ProfileStore, FailedWriteChangesNothing)
{
    TempDir dir;
    std::string path = dir.file("A.KBK");
    auto store = ProfileStore::open(path);
    ASSERT_TRUE(store->write("Kobel", "k", "old"));
    // A directory now stands where the file was, so the rename is refused.
    std::filesystem::remove(path);
    // The directory is given contents because an empty one would be easier to replace.
    std::filesystem::create_directories(path + "/inside");
    // A lambda, so that the directory is counted anew at each call.
    auto entries = [&] {
        return std::distance(std::filesystem::directory_iterator(dir.path()), {});
    };
    auto before = entries();
    EXPECT_FALSE(store->write("Kobel", "k", "new"));
    // commit assigns the new data after the replacement has succeeded, so a failure leaves the old
    // value readable.
    EXPECT_EQ(*store->find("Kobel", "k"), "old");
    EXPECT_EQ(entries(), before);  // no temporary left
}

}  // namespace
}  // namespace kobel::profile
