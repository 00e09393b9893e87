#include "expr/clock.h"

#include <atomic>
#include <ctime>

namespace tk::expr {
namespace {

ClockTime SystemLocalTime()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // Without a local time a fixed valid date is still better than day 0.
    if (localtime_r(&now, &local) == nullptr) return {1970, 1, 1, 0, 0, 0};
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}

std::atomic<ClockSource> g_source{&SystemLocalTime};

}  // namespace

ClockTime ClockNow()
{
    return g_source.load(std::memory_order_acquire)();
}

ClockSource SetClockSource(ClockSource source)
{
    ClockSource previous =
        g_source.exchange(source != nullptr ? source : &SystemLocalTime, std::memory_order_acq_rel);
    return previous == &SystemLocalTime ? nullptr : previous;
}

}  // namespace tk::expr
