#include "index/index_write_lock.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "index/index_block.h"

namespace tk::index {
namespace {

constexpr uint64_t kIndexLockOffset = (uint64_t(1) << 62) - 16;
std::atomic<int> lockTimeoutMs{10000};

// The index handles whose file's write byte this thread holds through an
// IndexWriteLocks.  A table handle is one thread's at a time (tabkit.h), and so are
// the indexes it opened.
struct HeldBytes {
    std::array<os::FileHandle, kMaxIndexSlots * 2> files{};
    int count = 0;

    bool Has(os::FileHandle file) const
    {
        return std::find(files.begin(), files.begin() + count, file) != files.begin() + count;
    }
    bool Add(os::FileHandle file)
    {
        if (count == int(files.size())) return false;
        files[size_t(count++)] = file;
        return true;
    }
    void Remove(os::FileHandle file)
    {
        auto end = files.begin() + count;
        auto at = std::find(files.begin(), end, file);
        if (at == end) return;
        *at = *(end - 1);
        --count;
    }
};
thread_local HeldBytes heldBytes;

Status LockByte(os::FileHandle file)
{
    return os::LockRange(file, kIndexLockOffset, 1, lockTimeoutMs.load()).ok()
               ? Status::Ok()
               : Status::Refused(TK_ERR_FAILED);
}

void UnlockByte(os::FileHandle file)
{
    (void)os::UnlockRange(file, kIndexLockOffset, 1);
}

}  // namespace

int SetWriteLockTimeoutMs(int ms)
{
    return lockTimeoutMs.exchange(ms);
}

IndexWriteLock::~IndexWriteLock()
{
    if (held_) UnlockByte(file_);
}

Status IndexWriteLock::Acquire()
{
    if (held_ || heldBytes.Has(file_)) return Status::Ok();
    TK_TRY(LockByte(file_));
    held_ = true;
    return Status::Ok();
}

IndexReadLock::~IndexReadLock()
{
    if (held_) UnlockByte(file_);
}

Status IndexReadLock::Acquire()
{
    if (held_ || table_->openMode == TK_OPEN_EXCLUSIVE || heldBytes.Has(file_)) return Status::Ok();
    if (!os::LockRange(file_, kIndexLockOffset, 1, lockTimeoutMs.load(), true).ok())
        return Status::Refused(TK_ERR_FAILED);
    held_ = true;
    return Status::Ok();
}

// The write bytes are taken in the order of the files' identities, the same in every
// process whatever slots the files have there, so that no two writers each hold one
// byte while waiting for the other's.
Status IndexWriteLocks::Acquire()
{
    if (table_->slotCount <= 0) return Status::Ok();
    if (table_->openMode == TK_OPEN_READONLY) return Status::Refused(TK_ERR_ACCESS);
    struct Ordered {
        uint64_t device;
        uint64_t inode;
        IndexBlock* block;
        bool operator<(const Ordered& o) const
        {
            return device != o.device ? device < o.device : inode < o.inode;
        }
        bool SameFile(const Ordered& o) const { return device == o.device && inode == o.inode; }
    };
    std::array<Ordered, kMaxIndexSlots> files{};
    size_t count = 0;
    for (int16_t s = 0; s < table_->slotCount && s < kMaxIndexSlots; ++s) {
        IndexBlock* block = table_->indexes[s].get();
        if (block == nullptr || !block->open() || heldBytes.Has(block->handle())) continue;
        if (block->identified != block->handle()) {
            struct stat st {};
            if (::fstat(block->handle(), &st) != 0) return Status::Io();
            block->device = uint64_t(st.st_dev);
            block->inode = uint64_t(st.st_ino);
            block->identified = block->handle();
        }
        files[count++] = {block->device, block->inode, block};
    }
    std::sort(files.begin(), files.begin() + count);
    for (size_t i = 0; i < count; ++i) {
        IndexBlock* block = files[i].block;
        // A second handle of a file already held is granted its byte without a lock.
        const bool covered = i > 0 && files[i].SameFile(files[i - 1]);
        if (covered && !heldBytes.Add(block->handle())) {
            Release();
            return Status::Fail();
        }
        if (!block->engine->HoldWrites(table_, *block).ok()) {
            if (covered) heldBytes.Remove(block->handle());
            Release();
            return Status::Refused(TK_ERR_FAILED);
        }
        if (!covered && !heldBytes.Add(block->handle())) {
            block->engine->ReleaseWrites();
            Release();
            return Status::Fail();
        }
        held_[size_t(count_++)] = {block, block->handle()};
    }
    return Status::Ok();
}

void IndexWriteLocks::Release()
{
    while (count_ > 0) {
        const Held held = held_[size_t(--count_)];
        held.block->engine->ReleaseWrites();
        heldBytes.Remove(held.file);
    }
}

}  // namespace tk::index
