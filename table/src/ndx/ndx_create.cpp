// Creating an .NDX index.  Every check is made before a file is touched, and the
// index is built into a work file beside the target that replaces it only once the
// build has succeeded: a refused or failed create leaves an existing index as it
// was and leaves no work file behind.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "index/index_path.h"
#include "lock/lock_keeper.h"
#include "ndx/ndx_engine.h"
#include "ndx/ndx_key_type.h"
#include "ndx/ndx_layout.h"
#include "os/file_handle.h"
#include "os/share_lock.h"
#include "tabkit.h"

namespace tk::ndx {
namespace {

// The bytes of a stored key of an expression's type and length; 0 when no index
// can hold it.
uint16_t StoredKeyLength(uint8_t type, int16_t length)
{
    if (type == 'C' && length >= 1 && length <= kMaxKeyLength) return uint16_t(length);
    if (type == 'N' || type == 'D') return kNumericKeyLength;
    return 0;
}

// Holds an existing index at `path` with the exclusive share, so that no other
// handle has it open while it is replaced.  A missing file needs no holding.
Status HoldTarget(const std::string& path, os::File* held)
{
    os::FileHandle fd = os::kNoFile;
    const Status opened = os::OpenFile(path.c_str(), TK_OPEN_EXCLUSIVE, os::FileRole::Table, &fd);
    if (opened.code() == TK_ERR_NOT_FOUND) return Status::Ok();
    if (!opened.ok()) return Status::Refused(TK_ERR_INDEX_WRITE);
    (void)held->Reset(fd);
    return Status::Ok();
}

std::atomic<unsigned> workCounter{0};

// The new index while it is built: created exclusively beside the target under a
// name no other process or thread is handed, with the mode a new index gets (0666
// less the umask), removed unless it took the target's name.
class WorkFile {
public:
    ~WorkFile()
    {
        (void)file_.Reset();
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    Status Create(const std::string& target)
    {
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
    os::FileHandle handle() const { return file_.get(); }
    // Gives the file the target's name and hands its descriptor to `out` with the
    // share of `openMode`.  The descriptor keeps its exclusive share until then, so no
    // other handle can open the index between the rename and the slot taking it.  The
    // file is not forced to disk first: the rename makes a failed create harmless, and
    // an index is derived data that a reindex rebuilds, so a crash costs a reindex at
    // worst, as one during an in-place reindex does; a flush would cost a seventh of
    // the build of a large index.
    Status Publish(const std::string& target, int16_t openMode, os::File* out)
    {
        if (std::rename(path_.c_str(), target.c_str()) != 0) return Status::Io(TK_ERR_INDEX_WRITE);
        path_.clear();
        const os::Share share = os::ShareOfMode(openMode);
        if (share != os::Share::DenyReadWrite && !os::TakeShareLock(file_.get(), share).ok())
            return Status::Io(TK_ERR_INDEX_OPEN);
        *out = std::move(file_);
        return Status::Ok();
    }

private:
    os::File file_;
    std::string path_;
};

}  // namespace

Status NdxEngine::Create(DbfTable* table, const char* name, const char* expression, int16_t slot,
                         IndexBlock& block)
{
    if (expression == nullptr || std::strlen(expression) >= kHdrExpressionSize)
        return Status::Invalid(TK_ERR_EXPRESSION);
    const std::string path = index::WithIndexExtension(name);
    if (path.empty()) return Status::Invalid(TK_ERR_INDEX_WRITE);
    CompiledExpr* compiled = nullptr;
    const bool compiles = ExprCompile(table, expression, &compiled) >= 0;
    index::CompiledKey key(compiled);
    if (!compiles) return Status::Invalid(TK_ERR_EXPRESSION);
    int16_t length = 0;
    const uint8_t type = KeyTypeOf(key.get(), &length);
    const uint16_t keyLength = StoredKeyLength(type, length);
    if (keyLength == 0) return Status::Invalid(TK_ERR_INDEX_KIND);
    if (slot < 0) return Status::Refused(slot);

    locks::LockKeeper lock(table);
    if (!lock.Acquire().ok()) return Status::Refused(TK_ERR_ACCESS);
    os::File target;
    TK_TRY(HoldTarget(path, &target));
    WorkFile work;
    TK_TRY(work.Create(path));
    (void)HeaderReload(table);
    TK_TRY(Build(table, work.handle(), path, char(type), keyLength, expression, key.get()));
    os::File file;
    TK_TRY(work.Publish(path, table->openMode, &file));
    (void)target.Reset();
    return OpenInto(table, std::move(file), path, block);
}

}  // namespace tk::ndx
