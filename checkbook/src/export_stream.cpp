/*
 * Builds an output file under a temporary name and moves it into place as the last step. The calls
 * go open, write, commit; a failure is remembered in ok_, so callers may skip checking single
 * writes and rely on commit's result. The descriptor and the temporary path record what still
 * needs cleaning up, and discard releases both, whether a commit fails, the stream is reopened or
 * it is destroyed.
 */
#include "export_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "names.h"

namespace checkbook {
namespace {

constexpr std::size_t kBufferBytes = 64 * 1024;
constexpr int kNameTries = 64;

std::string randomSuffix(std::mt19937_64& generator)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix(8, 'x');
    for (char& c : suffix) c = kLetters[generator() % (sizeof kLetters - 1)];
    return suffix;
}

// A write may take only part: if 60 of 100 bytes go out, the loop continues with the other 40. A
// result of zero counts as failure, since retrying it could loop forever.
bool writeAll(int fd, const char* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= std::size_t(written);
    }
    return true;
}

}  // namespace

ExportStream::~ExportStream()
{
    discard();
}

bool ExportStream::open(const std::string& target)
{
    // Must come before ok_ is set, because discard leaves it false.
    discard();
    ok_ = true;
    target_ = target;
    const std::string directory = directoryOf(target);
    const std::string name = lastComponent(target);
    if (name.empty()) return ok_ = false;
    std::mt19937_64 generator{std::random_device{}()};
    for (int attempt = 0; attempt < kNameTries && fd_ < 0; ++attempt) {
        // A target out/BOOK.TXT gives out/.BOOK.TXT. plus eight random characters. Staying in the
        // target's directory matters because rename cannot cross file systems.
        const std::string candidate = directory + "." + name + "." + randomSuffix(generator);
        // O_EXCL refuses a name already in use; only that error leads to another try.
        fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0)
            temporary_ = candidate;
        else if (errno != EEXIST)
            break;
    }
    if (fd_ < 0) return ok_ = false;
    // A file that is replaced keeps its permissions.
    struct stat existing;
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(fd_, existing.st_mode & 07777);
    buffer_.reserve(kBufferBytes);
    return true;
}

void ExportStream::write(const void* bytes, std::size_t size)
{
    if (!ok()) return;
    const char* data = static_cast<const char*>(bytes);
    // With 65,000 bytes held, 600 more would pass 65,536, so the held bytes go out first.
    if (buffer_.size() + size > kBufferBytes && !flush()) return;
    // The buffer is empty by now, so writing a large block directly keeps the byte order.
    if (size >= kBufferBytes) {
        ok_ = writeAll(fd_, data, size);
        return;
    }
    buffer_.insert(buffer_.end(), data, data + size);
}

bool ExportStream::flush()
{
    if (!ok()) return false;
    ok_ = writeAll(fd_, buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok_;
}

bool ExportStream::commit()
{
    // Flush also fails if an earlier write did or fail() was called. Syncing before the rename
    // keeps a crash from leaving the target's name on incomplete data.
    if (!flush() || ::fsync(fd_) != 0) {
        discard();
        return false;
    }
    const int fd = fd_;
    // Given up before the close, so that discard cannot close the same descriptor number again.
    fd_ = -1;
    if (::close(fd) != 0 || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
        return ok_ = false;
    }
    temporary_.clear();
    // The rename is durable once the directory is synced; the file is complete already.
    const std::string directory = directoryOf(target_);
    const int dirFd =
        ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The target is already in place, so a failure here does not change the result.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

// Can be repeated: each resource is released only if held and then marked as gone.
void ExportStream::discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    buffer_.clear();
    ok_ = false;
}

}  // namespace checkbook
