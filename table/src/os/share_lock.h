// The share modes of opened files, emulated with an open-file-description lock on one
// reserved byte: an exclusive open holds a write lock on it, a shared open a read
// lock, so an exclusive open and any other open of the same file exclude each other,
// within this process as well as between processes.
#pragma once

#include <cstdint>

#include "os/os.h"
#include "tabkit.h"

namespace tk::os {

// Far beyond every range the locking schemes use (they end below 4,026,531,839), so
// that no record or file lock ever touches it.
inline constexpr uint64_t kShareLockOffset = uint64_t(1) << 62;

enum class Share { DenyNone, DenyReadWrite };

// The share of an open mode: mode 2 denies every other open, the others none.
inline Share ShareOfMode(int16_t openMode)
{
    return openMode == TK_OPEN_EXCLUSIVE ? Share::DenyReadWrite : Share::DenyNone;
}

// Takes (or converts to) the share lock without waiting.  Fails with -51 (Refused)
// when another open excludes it, else with the errno's status.
Status TakeShareLock(FileHandle file, Share share);

}  // namespace tk::os
