// Temporary files that say whether they are in use.  A temporary an operation holds
// carries a lock on its busy byte (beside the share byte, out of reach of every
// locking scheme) for as long as the operation runs, on the descriptor that reserved
// it, so that the lock is there from the moment the name exists.  A killed process
// loses its locks; its temporaries are then the ones nobody holds, and the next
// operation removes them.
#pragma once

#include <string>

#include "base/status.h"
#include "os/share_lock.h"

namespace tk {

inline constexpr uint64_t kTempBusyOffset = os::kShareLockOffset + 1;

// A file held by this process through the busy lock until the object goes (the file
// itself stays).
class TempHold {
public:
    TempHold() = default;
    ~TempHold() { Release(); }
    TempHold(const TempHold&) = delete;
    TempHold& operator=(const TempHold&) = delete;

    // Reserves the first free name "$$<n>.DBF" (`table`) or "$$<n>" in `dir` (empty
    // or ending in '/') by creating it exclusively, and holds it.  Fails with -1
    // (Invalid when the name would not fit the path limit, NotFound when none is free).
    Status Reserve(const std::string& dir, bool table);
    // Holds the existing file `path` (a temporary another step created); fails (-1)
    // when it cannot be opened or another handle holds it.
    Status Hold(const std::string& path);
    const std::string& path() const { return path_; }
    int fd() const { return fd_; }
    // Drops the lock and forgets the name.
    void Release();

private:
    int fd_ = -1;
    std::string path_;
};

// True when a handle holds the share lock of the file `path` (an engine handle has
// it open); false when it does not or the file cannot be opened.
bool HeldOpen(const std::string& path);

// The bare names of the temporaries of table operations: "$$<n>.DBF", "$$<n>.DBT"
// and "$$<n>.FPT" (n a decimal number, the extension in any case).
bool IsOperationTemp(const std::string& name);

// Removes `path` when it is a regular file that no handle holds: its share lock (and
// with `checkBusy` its busy lock) can be taken.  The locks are taken on a descriptor of
// the file and the name is checked to be that file still, so that a file created under
// the name meanwhile is never the one removed.  True when it was removed.
bool RemoveIfUnheld(const std::string& path, bool checkBusy);

// Removes the work files "<target>.<pid>_<n>.tmp" of index creations that were
// killed: those no handle holds with its share lock.  Gives the number removed.
int RemoveStaleIndexWork(const std::string& target);
// True for the name of such a work file of an index (".NDX" or ".NTX" in any case).
bool IsIndexWorkFile(const std::string& name);

}  // namespace tk
