#include "index/index_work_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <new>
#include <vector>

#include "dbf/temp_names.h"
#include "index/index_write_lock.h"
#include "lock/lock_keeper.h"
#include "os/os.h"
#include "os/share_lock.h"
#include "tabkit.h"

namespace tk::index {

namespace {

std::atomic<unsigned> workCounter{0};
constexpr size_t kCopyChunk = size_t(256) << 10;  // bytes copied at once

}  // namespace

Status HoldTarget(const std::string& path, os::File* held)
{
    os::FileHandle fd = os::kNoFile;
    const Status opened = os::OpenFile(path.c_str(), TK_OPEN_EXCLUSIVE, os::FileRole::Table, &fd);
    if (opened.code() == TK_ERR_NOT_FOUND) return Status::Ok();
    if (!opened.ok()) return Status::Refused(TK_ERR_INDEX_WRITE);
    (void)held->Reset(fd);
    return Status::Ok();
}

WorkFile::~WorkFile()
{
    (void)file_.Reset();
    if (!path_.empty()) ::unlink(path_.c_str());
}

Status WorkFile::Create(const std::string& target)
{
    (void)RemoveStaleIndexWork(target);  // those of creations that were killed
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".%ld_%u.tmp", long(getpid()),
                      workCounter.fetch_add(1));
        std::string path = target + suffix;
        int fd;
        do {
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0) {
            (void)file_.Reset(fd);
            path_ = std::move(path);
            // Held exclusively from the start: the slot keeps this descriptor once
            // the file has the target's name, with the share its open mode gives.
            if (!os::TakeShareLock(fd, os::Share::DenyReadWrite).ok())
                return Status::Io(TK_ERR_INDEX_WRITE);
            return Status::Ok();
        }
        if (errno != EEXIST) break;
    }
    return Status::Io(TK_ERR_INDEX_WRITE);
}

Status WorkFile::Publish(const std::string& target, int16_t openMode, os::File* out)
{
    if (std::rename(path_.c_str(), target.c_str()) != 0) return Status::Io(TK_ERR_INDEX_WRITE);
    path_.clear();
    const os::Share share = os::ShareOfMode(openMode);
    if (share != os::Share::DenyReadWrite && !os::TakeShareLock(file_.get(), share).ok())
        return Status::Io(TK_ERR_INDEX_OPEN);
    *out = std::move(file_);
    return Status::Ok();
}

Status WorkFile::KeepAs(const std::string& name)
{
    if (!os::Flush(file_.get()).ok() || std::rename(path_.c_str(), name.c_str()) != 0)
        return Status::Io(TK_ERR_INDEX_WRITE);
    path_ = name;  // removed with the object unless kept
    bool synced = false;
    try {
        synced = os::SyncDirectoryOf(name.c_str()).ok();
    } catch (const std::bad_alloc&) {
    }
    return synced ? Status::Ok() : Status::Io(TK_ERR_INDEX_WRITE);
}

void WorkFile::Keep()
{
    path_.clear();
}

std::string CopySourcePath(const std::string& target)
{
    return target + ".rebuilt";
}

namespace {

// Takes the room of `size` bytes in `to` (of `old` bytes) before anything is written:
// the blocks the file already has are left as they are.
Status Reserve(os::FileHandle to, int64_t old, int64_t size)
{
    if (size <= old) return Status::Ok();
    int err;
    do {
        err = ::posix_fallocate(to, old, size - old);
    } while (err == EINTR);
    if (err == 0) return Status::Ok();
    (void)os::SetFileSize(to, uint64_t(old));  // whatever was taken is given back
    return Status::Io(TK_ERR_INDEX_WRITE);
}

// Writes every byte of `from` over `to` through `chunk`, cuts `to` to that size and
// forces it to disk.
Status CopyBytes(os::FileHandle from, os::FileHandle to, int64_t size, int64_t old,
                 std::vector<uint8_t>& chunk)
{
    for (int64_t at = 0; at < size;) {
        const size_t n = size_t(std::min<int64_t>(size - at, int64_t(chunk.size())));
        if (os::ReadAt(from, chunk.data(), n, uint64_t(at)) != int64_t(n) ||
            os::WriteAt(to, chunk.data(), n, uint64_t(at)) != int64_t(n))
            return Status::Io(TK_ERR_INDEX_WRITE);
        at += int64_t(n);
    }
    if (old > size && !os::SetFileSize(to, uint64_t(size)).ok())
        return Status::Io(TK_ERR_INDEX_WRITE);
    return os::Flush(to).ok() ? Status::Ok() : Status::Io(TK_ERR_INDEX_WRITE);
}

std::vector<uint8_t> ChunkFor(int64_t size)
{
    return std::vector<uint8_t>(size_t(std::clamp<int64_t>(size, 1, int64_t(kCopyChunk))));
}

// True while `fd` is the file `path` names.
bool StillNamed(int fd, const std::string& path)
{
    struct stat own {
    }, named{};
    return ::fstat(fd, &own) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           own.st_ino == named.st_ino && own.st_dev == named.st_dev;
}

}  // namespace

Status CopyInPlace(WorkFile& from, os::FileHandle to, const std::string& target)
{
    const int64_t size = os::FileSize(from.handle());
    const int64_t old = os::FileSize(to);
    if (size < 0 || old < 0) return Status::Io(TK_ERR_INDEX_WRITE);
    // Everything the copy needs is had before the source takes its name.
    std::vector<uint8_t> chunk = ChunkFor(size);
    const std::string source = CopySourcePath(target);
    // From the rename on, the source is whole on disk under a name the next open of the
    // index looks for, and held until it is removed: a cleaner leaves it, and an open
    // that finds it held knows that this rebuild still runs.
    TempHold hold;
    if (!hold.Hold(from.path()).ok()) return Status::Io(TK_ERR_INDEX_WRITE);
    TK_TRY(Reserve(to, old, size));
    if (!from.KeepAs(source).ok()) {
        if (size > old) (void)os::SetFileSize(to, uint64_t(old));
        return Status::Io(TK_ERR_INDEX_WRITE);  // the source goes with `from`
    }
    const Status copied = CopyBytes(from.handle(), to, size, old, chunk);
    if (copied.ok()) ::unlink(source.c_str());
    // Cut within the copy, the index is whole only once the source is copied again:
    // the source stays for the next open of the index.
    from.Keep();
    return copied;
}

Status FinishCopy(const std::string& target)
{
    const std::string source = CopySourcePath(target);
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0) return Status::Ok();
    TempHold hold;
    const Status held = hold.Hold(source);
    if (held.Is(Cause::Refused)) return Status::Ok();  // its rebuild still runs
    if (!held.ok()) {
        // Finished and removed meanwhile, or a source that cannot be had: the index may
        // then be partly copied, and is not read.
        return ::lstat(source.c_str(), &st) != 0 ? Status::Ok() : Status::Io(TK_ERR_INDEX_OPEN);
    }
    const os::File index(::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (!index.isOpen()) return Status::Io(TK_ERR_INDEX_OPEN);
    IndexWriteLock lock(index.get());
    if (!lock.Acquire().ok()) return Status::Refused(TK_ERR_INDEX_OPEN);
    // Another open may have finished the copy (and a writer changed the index since)
    // while the lock was awaited: only the source still under its name is copied.
    if (!StillNamed(hold.fd(), source)) return Status::Ok();
    const int64_t size = os::FileSize(hold.fd());
    const int64_t old = os::FileSize(index.get());
    if (size < 0 || old < 0) return Status::Io(TK_ERR_INDEX_WRITE);
    std::vector<uint8_t> chunk = ChunkFor(size);
    TK_TRY(Reserve(index.get(), old, size));
    TK_TRY(CopyBytes(hold.fd(), index.get(), size, old, chunk));
    ::unlink(source.c_str());
    return Status::Ok();
}

Status CreateIndexFile(DbfTable* table, const std::string& path,
                       const std::function<Status(os::FileHandle)>& build, os::File* out)
{
    lock::LockKeeper lock(table);
    if (!lock.Acquire().ok()) return Status::Refused(TK_ERR_ACCESS);
    os::File target;
    TK_TRY(HoldTarget(path, &target));
    // The rest of a killed rebuild of an index this one replaces must not be copied
    // over it later.
    (void)RemoveIfUnheld(CopySourcePath(path), true);
    WorkFile work;
    TK_TRY(work.Create(path));
    (void)HeaderReload(table);
    TK_TRY(build(work.handle()));
    TK_TRY(work.Publish(path, table->openMode, out));
    (void)target.Reset();
    return Status::Ok();
}

}  // namespace tk::index
