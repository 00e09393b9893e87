// The engine's memory blocks, zero-filled as the engine expects of a fresh block.
#include <cstdlib>

#include "os/os.h"

namespace tk::os {

void* MemAlloc(size_t size)
{
    // A block of 0 bytes is still a distinct block, never mistaken for "no memory".
    return std::calloc(size == 0 ? 1 : size, 1);
}

void MemFree(void* block)
{
    std::free(block);
}

}  // namespace tk::os
