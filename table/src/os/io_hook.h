// A seam for tests: a hook that the file transfers consult before every read and
// write system call, so that a test can fail the k-th transfer with a chosen errno
// or refuse writes past a size, as a failing disk or a full one would.  With no hook
// installed a transfer pays one predictable branch.
#pragma once

#include <cstddef>
#include <cstdint>

#include "os/os.h"

namespace tk::os {

// Read and Write are transfers; Rename stands for every change of a name in a directory
// (rename, link), which the request describes with kNoFile and kNoOffset.
enum class IoOp { Read, Write, Rename };

struct IoRequest {
    IoOp op;
    FileHandle file;
    uint64_t offset;  // where the system call starts; kNoOffset for a transfer at
                      //   the handle's current position
    size_t count;     // bytes the system call is asked for
};
inline constexpr uint64_t kNoOffset = UINT64_MAX;

// Returns 0 to let the system call go on, or an errno value that the call then fails
// with (without being made); EINTR stands for an interrupted call, which the transfer
// asks again.  Runs on the thread of the transfer.
using IoHook = int (*)(const IoRequest& request, void* context);

// Installs `hook` (nullptr removes it) for every handle of the process, replacing any
// other.  Install and remove it while no other thread is transferring.
void SetIoHook(IoHook hook, void* context);

}  // namespace tk::os
