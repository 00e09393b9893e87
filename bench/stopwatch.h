// Wall-clock timing of one piece of benchmark work.
#pragma once

#include <chrono>
#include <functional>

namespace bench {

inline double Seconds(const std::function<void()>& work)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace bench
