// What both benchmarks need: wall-clock timing of one piece of work, and field
// definitions written inline.
#pragma once

#include <chrono>
#include <cstring>
#include <functional>

#include "tabkit.h"

namespace bench {

inline double Seconds(const std::function<void()>& work)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

inline FldDef Field(const char* name, char type, int16_t width, int16_t decimals)
{
    FldDef d{};
    std::strncpy(d.name, name, sizeof d.name - 1);
    d.type = type;
    d.width = width;
    d.decimals = decimals;
    return d;
}

}  // namespace bench
