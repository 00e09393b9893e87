// Writers of one profile in several processes at once, and where no writer's lock can be had.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "atomic_file.h"
#include "profile_store.h"
#include "temp_dir.h"
#include "writer_lock.h"

namespace kobel::profile {
namespace {

using testing::readFile;
using testing::TempDir;

constexpr int kWriters = 6;
constexpr int kWritesEach = 40;

std::string keyOf(int writer, int n)
{
    return "w" + std::to_string(writer) + "k" + std::to_string(n);
}

// Each child waits for the start byte, then writes its own keys through its own handle,
// and exits 0 only when every write reported success.
pid_t startWriter(const std::string& path, int writer, int startPipe)
{
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    char go;
    if (::read(startPipe, &go, 1) != 1) ::_exit(2);
    auto store = ProfileStore::open(path);
    if (!store) ::_exit(3);
    for (int n = 0; n < kWritesEach; ++n) {
        if (!store->write("Kobel", keyOf(writer, n), std::to_string(writer * 1000 + n))) ::_exit(4);
    }
    ::_exit(0);
}

TEST(ProfileWriters, ProcessesWritingDifferentKeysAtOnceKeepEveryWrite)
{
    TempDir dir;
    std::string path = dir.file("HOME.KBK");
    ASSERT_TRUE(ProfileStore::open(path));
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) children.push_back(startWriter(path, w, start[0]));
    ::close(start[0]);
    std::string go(kWriters, 'g');  // all children start together
    ASSERT_EQ(::write(start[1], go.data(), go.size()), static_cast<ssize_t>(go.size()));
    ::close(start[1]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }

    auto store = ProfileStore::open(path);
    ASSERT_TRUE(store);
    ASSERT_NE(store->application("Kobel"), nullptr);
    EXPECT_EQ(store->application("Kobel")->size(), std::size_t{kWriters * kWritesEach});
    for (int w = 0; w < kWriters; ++w) {
        for (int n = 0; n < kWritesEach; ++n) {
            const std::string* value = store->find("Kobel", keyOf(w, n));
            ASSERT_NE(value, nullptr) << "lost write " << keyOf(w, n);
            EXPECT_EQ(*value, std::to_string(w * 1000 + n));
        }
    }
}

// Writers leave nothing beside the profile: no lock file, no temporary file.
TEST(ProfileWriters, LeaveTheProfileOnly)
{
    TempDir dir;
    std::string path = dir.file("HOME.KBK");
    auto store = ProfileStore::open(path);
    ASSERT_TRUE(store->write("Kobel", "k", "1"));
    ASSERT_TRUE(store->write("Kobel", "k", "2"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"HOME.KBK"}));
}

// The profile's directory has gone since the open: a write fails at once, naming why;
// a remove that finds nothing to remove still succeeds.
TEST(ProfileWriters, WriteFailsClearlyWhenTheDirectoryHasGone)
{
    TempDir dir;
    std::string folder = dir.file("books");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    std::string path = folder + "/HOME.KBK";
    auto store = ProfileStore::open(path);
    ASSERT_TRUE(store);
    std::filesystem::remove_all(folder);
    errno = 0;
    EXPECT_FALSE(store->write("Kobel", "k", "v"));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_TRUE(store->remove("Kobel", "never there"));
}

// The lock is the directory's, whatever the form of the path.
TEST(ProfileWriters, TheLockIsTakenOnTheProfilesDirectory)
{
    EXPECT_EQ(directoryOf("/home/a/HOME.KBK"), "/home/a");
    EXPECT_EQ(directoryOf("/HOME.KBK"), "/");
    EXPECT_EQ(directoryOf("HOME.KBK"), ".");
    EXPECT_EQ(directoryOf("books/HOME.KBK"), "books");
}

// The writer runs in a child; the superuser's child gives up its rights first, since
// permissions do not bind the superuser.  Exit 0: the write failed with EACCES.
TEST(ProfileWriters, WriteInAReadOnlyDirectoryFailsWithoutHanging)
{
    TempDir dir;
    std::string path = dir.file("HOME.KBK");
    ASSERT_TRUE(ProfileStore::open(path));
    std::string before = readFile(path);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    pid_t child = ::fork();
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(2);
        auto store = ProfileStore::open(path);
        if (!store) ::_exit(3);  // reading needs no lock and no write access
        errno = 0;
        if (store->write("Kobel", "k", "v")) ::_exit(4);
        ::_exit(errno == EACCES ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(dir.path().c_str(), 0700);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(readFile(path), before);
}

}  // namespace
}  // namespace kobel::profile
