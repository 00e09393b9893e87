// The settable time-out of the header lock, so that a test of a refused append need
// not wait out every try at full length.
#include <algorithm>
#include <atomic>

#include "os/os.h"

namespace tk::os {
namespace {

std::atomic<int> headerLockTimeoutMs{kLockTimeoutMs};

}  // namespace

int HeaderLockTimeoutMs()
{
    return headerLockTimeoutMs.load(std::memory_order_relaxed);
}

int SetHeaderLockTimeoutMs(int ms)
{
    return headerLockTimeoutMs.exchange(std::max(ms, 0), std::memory_order_relaxed);
}

}  // namespace tk::os
