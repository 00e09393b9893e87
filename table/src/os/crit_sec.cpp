// The engine's critical section: one recursive mutex for the whole process.
#include <mutex>

#include "os/os.h"

namespace tk::os {
namespace {

std::recursive_mutex& CritSecMutex()
{
    // Never destroyed, so that code running at process exit can still enter it.
    static auto* mutex = new std::recursive_mutex;
    return *mutex;
}

}  // namespace

void EnterCritSec()
{
    CritSecMutex().lock();
}
void ExitCritSec()
{
    CritSecMutex().unlock();
}

}  // namespace tk::os
