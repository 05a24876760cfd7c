// SplitMix64, for the benchmark's workloads: tiny, fast and fully
// specified, unlike the standard library's distributions, so that the
// same seed gives the same bytes on every machine.
#pragma once

#include <cstdint>

struct Random {
    std::uint64_t state;

    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
        z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
        return z ^ (z >> 31);
    }

    // Uniform enough in [low, high] for a workload.
    long between(long low, long high)
    {
        return low + static_cast<long>(next() % static_cast<std::uint64_t>(high - low + 1));
    }

    std::int32_t any_int32() { return static_cast<std::int32_t>(next() >> 32); }
};
