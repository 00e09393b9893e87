/*
 * Puts a newly built index in the place of an old one, by rename or by copying over it.
 * CreateIndexFile sets the order for the rename: table lock, hold on the old file, work file,
 * build, publish. A step that fails returns at once, and the WorkFile destructor then unlinks a
 * file that has not been renamed. CopyInPlace keeps the target file itself and replaces its
 * contents.
 */
#include "index/index_work_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "dbf/temp_names.h"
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
    // A missing target is a success that leaves `held` untouched; other failures to open become
    // one refusal.
    if (opened.code() == TK_ERR_NOT_FOUND) return Status::Ok();
    if (!opened.ok()) return Status::Refused(TK_ERR_INDEX_WRITE);
    (void)held->Reset(fd);
    return Status::Ok();
}

WorkFile::~WorkFile()
{
    (void)file_.Reset();
    // The path is empty until Create has opened a file and again after Publish has renamed it.
    if (!path_.empty()) ::unlink(path_.c_str());
}

Status WorkFile::Create(const std::string& target)
{
    (void)RemoveStaleIndexWork(target);  // those of creations that were killed
    for (int attempt = 0; attempt < 100; ++attempt) {
        // For target "a.ndx", process 812 and counter 3 the name is "a.ndx.812_3.tmp".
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
            // Set before the share lock is tried, so that the destructor unlinks the file if the
            // lock is refused.
            path_ = std::move(path);
            // Held exclusively from the start: the slot keeps this descriptor once
            // the file has the target's name, with the share its open mode gives.
            if (!os::TakeShareLock(fd, os::Share::DenyReadWrite).ok())
                return Status::Io(TK_ERR_INDEX_WRITE);
            return Status::Ok();
        }
        // A name already in use is passed over for the next counter value; another error would
        // only repeat.
        if (errno != EEXIST) break;
    }
    return Status::Io(TK_ERR_INDEX_WRITE);
}

Status WorkFile::Publish(const std::string& target, int16_t openMode, os::File* out)
{
    if (std::rename(path_.c_str(), target.c_str()) != 0) return Status::Io(TK_ERR_INDEX_WRITE);
    path_.clear();
    const os::Share share = os::ShareOfMode(openMode);
    // An exclusive open mode needs no change, as Create took that share already.
    if (share != os::Share::DenyReadWrite && !os::TakeShareLock(file_.get(), share).ok())
        return Status::Io(TK_ERR_INDEX_OPEN);
    *out = std::move(file_);
    return Status::Ok();
}

Status CopyInPlace(os::FileHandle from, os::FileHandle to)
{
    const int64_t size = os::FileSize(from);
    const int64_t old = os::FileSize(to);
    if (size < 0 || old < 0) return Status::Io(TK_ERR_INDEX_WRITE);
    // Every block the new contents need is allocated before a byte of the old is
    // overwritten; the blocks the file already has are left as they are.
    if (size > old) {
        int err;
        do {
            // posix_fallocate returns its error instead of setting errno. Growing from 4096 to
            // 10240 bytes asks for 6144 at offset 4096.
            err = ::posix_fallocate(to, old, size - old);
        } while (err == EINTR);
        if (err != 0) {
            (void)os::SetFileSize(to, uint64_t(old));  // whatever was taken is given back
            return Status::Io(TK_ERR_INDEX_WRITE);
        }
    }
    std::vector<uint8_t> chunk(size_t(std::min<int64_t>(size, int64_t(kCopyChunk))));
    for (int64_t at = 0; at < size;) {
        // The last piece may be shorter: 600 KiB goes as 256, 256 and 88. A size of zero skips the
        // loop.
        const size_t n = size_t(std::min<int64_t>(size - at, int64_t(chunk.size())));
        if (os::ReadAt(from, chunk.data(), n, uint64_t(at)) != int64_t(n) ||
            os::WriteAt(to, chunk.data(), n, uint64_t(at)) != int64_t(n))
            return Status::Io(TK_ERR_INDEX_WRITE);
        at += int64_t(n);
    }
    if (old > size && !os::SetFileSize(to, uint64_t(size)).ok())
        return Status::Io(TK_ERR_INDEX_WRITE);
    return Status::Ok();
}

Status CreateIndexFile(DbfTable* table, const std::string& path,
                       const std::function<Status(os::FileHandle)>& build, os::File* out)
{
    // Locals are destroyed in reverse order, so a failed build's work file is unlinked before the
    // target and the table lock are let go.
    lock::LockKeeper lock(table);
    if (!lock.Acquire().ok()) return Status::Refused(TK_ERR_ACCESS);
    os::File target;
    TK_TRY(HoldTarget(path, &target));
    WorkFile work;
    TK_TRY(work.Create(path));
    (void)HeaderReload(table);
    TK_TRY(build(work.handle()));
    TK_TRY(work.Publish(path, table->openMode, out));
    (void)target.Reset();
    return Status::Ok();
}

}  // namespace tk::index
