#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace kobel::profile {
namespace {

// Profiles are small; anything larger is not one of ours and is not loaded into memory.
constexpr off_t kMaxProfileBytes = 16 * 1024 * 1024;
constexpr int kTempNameAttempts = 100;

std::function<void(const std::string&)>& beforeRenameHook()
{
    static std::function<void(const std::string&)> hook;
    return hook;
}

// Closes its descriptor when it goes out of scope; keeps errno of the failure it reports.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd_ >= 0) {
            int saved = errno;
            ::close(fd_);
            errno = saved;
        }
    }
    int get() const { return fd_; }
    // Closes now and reports the result: a failed close can mean lost data.
    bool close()
    {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

bool writeAll(int fd, const std::string& text)
{
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// A new file beside `path` under a name nobody else holds: O_EXCL, never a test first.
int createTempBeside(const std::string& path, std::string& tempPath)
{
    static std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%016llx.tmp",
                      static_cast<unsigned long long>(random()));
        tempPath = path + suffix;
        int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Makes the new directory entry durable.  Best effort: the rename has happened either
// way, and some file systems refuse fsync on a directory.
void syncDirectory(const std::string& dir)
{
    Descriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) ::fsync(fd.get());
}

bool failAndRemove(const std::string& tempPath)
{
    int saved = errno;
    ::unlink(tempPath.c_str());
    errno = saved;
    return false;
}

}  // namespace

std::string directoryOf(const std::string& path)
{
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

ReadResult readWholeFile(const std::string& path, std::string& text)
{
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return errno == ENOENT ? ReadResult::missing : ReadResult::failed;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxProfileBytes)
        return ReadResult::failed;
    text.clear();
    char chunk[8192];
    for (;;) {
        ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return ReadResult::failed;
        }
        if (n == 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
        if (static_cast<off_t>(text.size()) > kMaxProfileBytes) return ReadResult::failed;
    }
    return ReadResult::ok;
}

bool replaceFileAtomically(const std::string& path, const std::string& text)
{
    struct stat old {};
    bool exists = ::stat(path.c_str(), &old) == 0;
    std::string tempPath;
    Descriptor fd(createTempBeside(path, tempPath));
    if (fd.get() < 0) return false;
    // The replacement keeps the permissions the user gave the old file.
    if (exists && ::fchmod(fd.get(), old.st_mode & 07777) != 0) return failAndRemove(tempPath);
    if (!writeAll(fd.get(), text) || ::fsync(fd.get()) != 0 || !fd.close())
        return failAndRemove(tempPath);
    if (auto& hook = beforeRenameHook()) hook(tempPath);
    if (::rename(tempPath.c_str(), path.c_str()) != 0) return failAndRemove(tempPath);
    syncDirectory(directoryOf(path));
    return true;
}

bool createFileExclusively(const std::string& path, const std::string& text)
{
    Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0) return false;
    // A crash before the end leaves a cut-off file, which reads as a profile without keys.
    if (!writeAll(fd.get(), text) || ::fsync(fd.get()) != 0 || !fd.close()) return false;
    syncDirectory(directoryOf(path));
    return true;
}

void setBeforeRenameHookForTesting(std::function<void(const std::string&)> hook)
{
    beforeRenameHook() = std::move(hook);
}

}  // namespace kobel::profile
