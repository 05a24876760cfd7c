// GMP's memory as a test watches it: every request counted, the bytes in
// use and their peak, and one chosen request refused with std::bad_alloc.
// GMP's functions are plain function pointers, so what they count lives
// in one place they can see; watch() installs them, and the tools' own
// functions come back when the watch ends.
#pragma once

#include <gmp.h>

#include <cstddef>
#include <cstdlib>
#include <new>

#include "common/gmp_memory.hpp"

namespace lagrange::testing {

struct GmpRequests {
    long refuse_at = 0; // the request to refuse, from 1; 0 for none
    long requests = 0;
    std::size_t in_use = 0;
    std::size_t peak = 0;
};

inline GmpRequests& gmp_requests()
{
    static GmpRequests counts;
    return counts;
}

namespace gmp_requests_detail {

inline void take(std::size_t added, std::size_t removed)
{
    GmpRequests& counts = gmp_requests();
    counts.in_use = counts.in_use + added - removed;
    counts.peak = counts.in_use > counts.peak ? counts.in_use : counts.peak;
}

inline void ask()
{
    GmpRequests& counts = gmp_requests();
    if (++counts.requests == counts.refuse_at)
        throw std::bad_alloc();
}

inline void* allocate(std::size_t size)
{
    ask();
    take(size, 0);
    return std::malloc(size);
}

inline void* reallocate(void* block, std::size_t old_size, std::size_t size)
{
    ask();
    take(size, old_size);
    return std::realloc(block, size);
}

inline void release(void* block, std::size_t size)
{
    take(0, size);
    std::free(block);
}

} // namespace gmp_requests_detail

// Watches GMP's requests for as long as it lives, refusing the
// `refuse_at`-th (from 1; 0 refuses none). GMP numbers made before it
// must not be freed while it watches, as their sizes were not counted.
class WatchGmp {
public:
    explicit WatchGmp(long refuse_at = 0)
    {
        gmp_requests() = {refuse_at, 0, 0, 0};
        mp_set_memory_functions(gmp_requests_detail::allocate, gmp_requests_detail::reallocate,
                                gmp_requests_detail::release);
    }
    WatchGmp(const WatchGmp&) = delete;
    WatchGmp& operator=(const WatchGmp&) = delete;
    ~WatchGmp() { static_cast<void>(install_gmp_memory()); }

    const GmpRequests& counts() const { return gmp_requests(); }
};

} // namespace lagrange::testing
