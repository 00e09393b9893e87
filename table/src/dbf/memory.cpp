// The engine's memory blocks.
#include <cstdlib>

#include "dbf/table.h"

namespace tk {

void* LibAlloc(size_t size) { return os::MemAlloc(size); }
void LibFree(void* block)
{
    if (block != nullptr) os::MemFree(block);
}
void* LibCalloc(size_t count, size_t size) { return std::calloc(count, size); }
void LibCallocFree(void* block) { std::free(block); }

}  // namespace tk
