/*
 * Takes a one-byte lock on an index file, waiting up to ten seconds, and releases it on
 * destruction.
 */
#include "index/index_write_lock.h"

#include <cstdint>

namespace tk::index {
namespace {

constexpr uint64_t kIndexLockOffset = (uint64_t(1) << 62) - 16;
constexpr int kIndexLockTimeoutMs = 10000;

}  // namespace

IndexWriteLock::~IndexWriteLock()
{
    // Without a successful Acquire there is nothing to unlock.
    if (held_) (void)os::UnlockRange(file_, kIndexLockOffset, 1);
}

Status IndexWriteLock::Acquire()
{
    if (held_) return Status::Ok();
    if (!os::LockRange(file_, kIndexLockOffset, 1, kIndexLockTimeoutMs).ok())
        return Status::Refused(TK_ERR_FAILED);
    held_ = true;
    return Status::Ok();
}

}  // namespace tk::index
