// The engine's memory blocks.
#include "dbf/table.h"

namespace tk {

void* LibAlloc(size_t size)
{
    return os::MemAlloc(size);
}
void LibFree(void* block)
{
    if (block != nullptr) os::MemFree(block);
}

}  // namespace tk
