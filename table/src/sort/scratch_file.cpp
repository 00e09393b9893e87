/*
 * Ties a work file to an object: a non-empty path_ means that the file is this object's to remove.
 * Create first drops a file held before, and RenameTo hands the file over by clearing path_, so
 * the destructor then finds nothing to do. Moves transfer handle and path together, leaving one
 * owner.
 */
#include "sort/scratch_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <utility>

namespace tk::sort {

namespace {
std::atomic<unsigned> counter{0};
}

ScratchFile::~ScratchFile()
{
    Remove();
}

ScratchFile::ScratchFile(ScratchFile&& other) noexcept
    : handle_(std::exchange(other.handle_, os::kNoFile)), path_(std::move(other.path_))
{
    // A moved-from string has an unspecified value, and a path left in it would make `other`
    // unlink the file.
    other.path_.clear();
}

ScratchFile& ScratchFile::operator=(ScratchFile&& other) noexcept
{
    if (this != &other) {
        Remove();
        handle_ = std::exchange(other.handle_, os::kNoFile);
        path_ = std::move(other.path_);
        other.path_.clear();
    }
    return *this;
}

// The name carries the process id and a per-process counter, so the exclusive create
// only fails on leftovers of a crashed process that happened to have the same id.
Status ScratchFile::Create(const std::string& directory, const char* prefix)
{
    Remove();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, "%s%ld_%u.tmp", prefix, long(getpid()),
                      counter.fetch_add(1));
        std::string path = directory.empty() ? std::string(name) : directory + "/" + name;
        int fd;
        do {
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0) {
            handle_ = fd;
            path_ = std::move(path);
            return Status::Ok();
        }
        // Only a name already taken is worth another try, with the next counter value.
        if (errno != EEXIST) return Status::Io();
    }
    return Status::Io();
}

void ScratchFile::Remove()
{
    if (handle_ != os::kNoFile) (void)os::CloseFile(handle_);
    handle_ = os::kNoFile;
    if (!path_.empty()) ::unlink(path_.c_str());
    path_.clear();
}

Status ScratchFile::RenameTo(const std::string& target)
{
    if (path_.empty()) return Status::Invalid();
    // Renaming before letting go means that a failed rename leaves the file owned, and later
    // removed, by the object.
    if (std::rename(path_.c_str(), target.c_str()) != 0) return Status::Io();
    if (handle_ != os::kNoFile) (void)os::CloseFile(handle_);
    handle_ = os::kNoFile;
    path_.clear();
    return Status::Ok();
}

std::string DirectoryOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    // For "/a.dbf" the general case would give "", which stands for the current directory.
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace tk::sort
