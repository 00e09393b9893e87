// Temporary names for work files.  A name is reserved by creating the file
// exclusively, so two processes (or threads) can never be handed the same one.  The
// holds and the removal of stale temporaries are described in temp_names.h.
#include "dbf/temp_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "dbf/table.h"
#include "os/file_handle.h"

namespace tk {
namespace {

constexpr unsigned kMaxTempNumber = 65535;  // the number of the name is 16-bit

// Names are tried in a copy of the caller's text; the buffer is written only once a
// name is reserved, so a failure leaves every byte of it as it was.  With `held` the
// descriptor stays open (its busy lock taken) and is given there.
Status ReserveTempName(char* buffer, size_t size, const char* format, int* held = nullptr)
{
    if (buffer == nullptr || size == 0) return Status::Invalid();
    const size_t prefix = strnlen(buffer, size);
    if (prefix == size) return Status::Invalid();
    if (prefix > size_t(kMaxPath)) return Status::Invalid();
    char candidate[kMaxPath + 1];
    std::memcpy(candidate, buffer, prefix);
    char name[32];
    for (unsigned n = 1; n <= kMaxTempNumber; ++n) {
        const int length = std::snprintf(name, sizeof name, format, n);
        if (length < 0 || prefix + size_t(length) >= size ||
            prefix + size_t(length) > size_t(kMaxPath))
            return Status::Invalid();
        std::memcpy(candidate + prefix, name, size_t(length) + 1);
        const int fd = ::open(candidate, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno != EEXIST) return Status::Io();
            continue;
        }
        if (held == nullptr) {
            ::close(fd);
        } else {
            // A cleaner may have taken the new file for a stale one before its lock
            // was had: the name is then given up and the next one tried.
            struct stat own {
            }, named{};
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            lock.l_start = off_t(kTempBusyOffset);
            lock.l_len = 1;
            if (::fcntl(fd, F_OFD_SETLK, &lock) != 0 || ::fstat(fd, &own) != 0 ||
                ::lstat(candidate, &named) != 0 || own.st_ino != named.st_ino ||
                own.st_dev != named.st_dev) {
                ::close(fd);
                continue;
            }
            *held = fd;
        }
        std::memcpy(buffer + prefix, name, size_t(length) + 1);
        return Status::Ok();
    }
    return Status::NotFound();
}

// Takes a write lock on one byte without waiting; true when granted.
bool TryLockByte(int fd, uint64_t offset)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = off_t(offset);
    lock.l_len = 1;
    int rc;
    do {
        rc = ::fcntl(fd, F_OFD_SETLK, &lock);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

}  // namespace

bool RemoveIfUnheld(const std::string& path, bool checkBusy)
{
    const os::File file(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.isOpen()) return false;
    struct stat own {
    }, named{};
    return ::fstat(file.get(), &own) == 0 && S_ISREG(own.st_mode) &&
           (!checkBusy || TryLockByte(file.get(), kTempBusyOffset)) &&
           TryLockByte(file.get(), os::kShareLockOffset) && ::lstat(path.c_str(), &named) == 0 &&
           named.st_ino == own.st_ino && named.st_dev == own.st_dev && ::unlink(path.c_str()) == 0;
}

namespace {

bool AllDigits(const std::string& text, size_t from, size_t to)
{
    if (from >= to) return false;
    for (size_t i = from; i < to; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

struct DirCloser {
    void operator()(DIR* listing) const { ::closedir(listing); }
};

// Every entry of `dir` for which `wanted` holds is offered for removal.
template <typename Wanted>
int RemoveEntries(const std::string& dir, Wanted wanted, bool checkBusy)
{
    const std::unique_ptr<DIR, DirCloser> listing(::opendir(dir.empty() ? "." : dir.c_str()));
    if (!listing) return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string name(entry->d_name);
        if (wanted(name) && RemoveIfUnheld(dir + name, checkBusy)) ++removed;
    }
    return removed;
}

}  // namespace

Status TempTableName(char* buffer, size_t size)
{
    return ReserveTempName(buffer, size, "$$%u.DBF");
}
Status TempFileName(char* buffer, size_t size)
{
    return ReserveTempName(buffer, size, "$$%u");
}

Status TempHold::Reserve(const std::string& dir, bool table)
{
    Release();
    if (dir.size() > size_t(kMaxPath)) return Status::Invalid();
    char name[kMaxPath + 1] = {};
    dir.copy(name, dir.size());
    // The name's room is had first: once the file exists nothing may fail before the
    // name is kept.
    std::string reserved;
    reserved.reserve(sizeof name);
    int fd = -1;
    TK_TRY(ReserveTempName(name, sizeof name, table ? "$$%u.DBF" : "$$%u", &fd));
    reserved.assign(name);
    fd_ = fd;
    path_ = std::move(reserved);
    return Status::Ok();
}

Status TempHold::Hold(const std::string& path)
{
    Release();
    std::string kept(path);
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return Status::Io();
    if (!TryLockByte(fd, kTempBusyOffset)) {
        ::close(fd);
        return Status::Refused();
    }
    fd_ = fd;
    path_ = std::move(kept);
    return Status::Ok();
}

void TempHold::Release()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    path_.clear();
}

bool HeldOpen(const std::string& path)
{
    const os::File file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.isOpen()) return false;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = off_t(os::kShareLockOffset);
    probe.l_len = 1;
    return ::fcntl(file.get(), F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

bool IsOperationTemp(const std::string& name)
{
    if (name.size() < 7 || name.compare(0, 2, "$$") != 0) return false;
    const size_t dot = name.size() - 4;
    if (name[dot] != '.' || !AllDigits(name, 2, dot)) return false;
    std::string ext = name.substr(dot + 1);
    for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
    return ext == "DBF" || ext == "DBT" || ext == "FPT";
}

namespace {

// "<base>.<pid>_<n>.tmp" with a base `wanted` accepts.
template <typename Wanted>
bool IsIndexWork(const std::string& name, Wanted wanted)
{
    constexpr size_t kTail = 4;  // ".tmp"
    if (name.size() < kTail + 5 || name.compare(name.size() - kTail, kTail, ".tmp") != 0)
        return false;
    const size_t to = name.size() - kTail;
    const size_t bar = name.rfind('_', to);
    if (bar == std::string::npos || !AllDigits(name, bar + 1, to)) return false;
    const size_t dot = name.rfind('.', bar);
    return dot != std::string::npos && dot > 0 && AllDigits(name, dot + 1, bar) &&
           wanted(name.substr(0, dot));
}

bool HasIndexExtension(const std::string& base)
{
    if (base.size() < 4 || base[base.size() - 4] != '.') return false;
    std::string ext = base.substr(base.size() - 3);
    for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
    return ext == "NDX" || ext == "NTX";
}

}  // namespace

int RemoveStaleIndexWork(const std::string& target)
{
    const size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string base = target.substr(dir.size());
    if (base.empty()) return 0;
    return RemoveEntries(
        dir,
        [&](const std::string& name) {
            return IsIndexWork(name, [&](const std::string& b) { return b == base; });
        },
        false);
}

bool IsIndexWorkFile(const std::string& name)
{
    return IsIndexWork(name, HasIndexExtension);
}

}  // namespace tk
