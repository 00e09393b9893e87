// A global operator new whose n-th allocation after arming throws std::bad_alloc,
// for the allocation-failure sweeps.  Include it in one source file of a test
// program only: it replaces the program's operator new.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace failing_new {

inline bool gArmed = false;
inline long gCount = 0;   // allocations since the counter was armed
inline long gFailAt = 0;  // the one that fails

}  // namespace failing_new

void* operator new(std::size_t size)
{
    using namespace failing_new;
    if (gArmed && ++gCount == gFailAt) throw std::bad_alloc();
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
// Not inlined: the compiler would take the free() of a block from operator new, seen
// side by side, for a mismatch.
__attribute__((noinline)) void operator delete(void* block) noexcept
{
    std::free(block);
}
__attribute__((noinline)) void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
// The nothrow form (temporary buffers of the standard sorts) fails with it, and
// allocates from the same heap, so that every block is freed the way it was made.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}
__attribute__((noinline)) void operator delete(void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}

namespace failing_new {

// Descriptors this process holds open.
inline int OpenDescriptors()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir) != nullptr) ++count;
        closedir(dir);
    }
    return count;
}

// Runs `call` with allocation number `failAt` failing and gives its result.  Whatever
// the call lets out is a failure of the test, never of the test program.  `reached`,
// when given, tells whether the call made that many allocations at all.
template <typename Call>
auto FailingAt(long failAt, Call call, bool* reached = nullptr)
{
    gCount = 0;
    gFailAt = failAt;
    gArmed = true;
    decltype(call()) result{};
    EXPECT_NO_THROW(result = call()) << "allocation " << failAt;
    if (reached != nullptr) *reached = gCount >= failAt;
    gArmed = false;
    return result;
}

}  // namespace failing_new
