// What the benchmarks share: wall-clock timing of one piece of work with the system
// calls it made, and field definitions written inline.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>

#include "tabkit.h"

namespace bench {

// System calls of this process so far: the kernel's read and write counts (every
// read, pread, write and pwrite, whoever makes it, the peers' buffered streams
// included) and the fcntl calls (the byte-range locks) that went through the C
// library.
struct Calls {
    long reads = 0;
    long writes = 0;
    long fcntls = 0;
};
Calls CallsSoFar();

struct Measured {
    double seconds = 0;
    Calls calls;  // made during the work
};

inline Measured Measure(const std::function<void()>& work)
{
    using Clock = std::chrono::steady_clock;
    const Calls before = CallsSoFar();
    const auto start = Clock::now();
    work();
    Measured m;
    m.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const Calls after = CallsSoFar();
    m.calls = {after.reads - before.reads, after.writes - before.writes,
               after.fcntls - before.fcntls};
    return m;
}

inline double Seconds(const std::function<void()>& work)
{
    return Measure(work).seconds;
}

// One comparison: both times, the ratio engine / peer (below 1: the engine is
// faster), and the system calls each made per operation (reads, writes, locks).
inline void Report(const char* phase, long operations, const Measured& engine, const Measured& peer)
{
    auto per = [&](long n) { return double(n) / double(operations); };
    std::printf("%-44s %8.3f s %8.3f s %6.2f  %5.2f/%5.2f/%5.2f %5.2f/%5.2f/%5.2f\n", phase,
                engine.seconds, peer.seconds, engine.seconds / peer.seconds,
                per(engine.calls.reads), per(engine.calls.writes), per(engine.calls.fcntls),
                per(peer.calls.reads), per(peer.calls.writes), per(peer.calls.fcntls));
}

inline void ReportHeading(const char* peer)
{
    std::printf("%-44s %10s %10s %6s  %-17s %s\n", "phase", "tabkit32", peer, "ratio",
                "engine r/w/lk", "peer r/w/lk");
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
