// GMP's requests for memory, watched by a test: each allocation and
// reallocation is counted, the bytes in use and their peak are tracked, and
// one request can be made to find no memory. The counts are atomic, as a
// run may ask from several threads.
#pragma once

#include <gmp.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "common/process_memory.hpp"

namespace lagrange::testing {

// While one of these lives, GMP's memory functions are its own; then the
// programs' functions are installed again. GMP takes plain function
// pointers, so the counts live where those functions can see them. GMP
// numbers made before it must not be resized or freed while it watches,
// as their sizes were not counted.
class GmpRequests {
public:
    // `refused` is the request, counting from 1, that finds no memory; 0
    // refuses none.
    explicit GmpRequests(long refused = 0)
    {
        made_ = 0;
        refused_ = refused;
        in_use_ = 0;
        peak_ = 0;
        mp_set_memory_functions(allocate, reallocate, release);
    }
    ~GmpRequests() { install_gmp_memory(); }
    GmpRequests(const GmpRequests&) = delete;
    GmpRequests& operator=(const GmpRequests&) = delete;

    // The allocations and reallocations asked for so far.
    long made() const { return made_; }

    // The most bytes GMP held at once so far.
    std::size_t peak() const { return peak_; }

    // The bytes GMP holds now, as it says when it frees them: a number that
    // claims a larger capacity than it was given frees more than it took.
    std::size_t in_use() const { return in_use_; }

private:
    static void* allocate(std::size_t size)
    {
        return granted(++made_ == refused_ ? nullptr : std::malloc(size), size, 0);
    }

    static void* reallocate(void* block, std::size_t old_size, std::size_t size)
    {
        return granted(++made_ == refused_ ? nullptr : std::realloc(block, size), size, old_size);
    }

    static void release(void* block, std::size_t size)
    {
        in_use_ -= size;
        std::free(block);
    }

    static void* granted(void* block, std::size_t size, std::size_t old_size)
    {
        if (block == nullptr)
            throw std::bad_alloc();
        const std::size_t now = in_use_ += size - old_size;
        std::size_t peak = peak_;
        while (now > peak && !peak_.compare_exchange_weak(peak, now))
            continue;
        return block;
    }

    static inline std::atomic<long> made_ = 0;
    static inline std::atomic<long> refused_ = 0;
    static inline std::atomic<std::size_t> in_use_ = 0;
    static inline std::atomic<std::size_t> peak_ = 0;
};

} // namespace lagrange::testing
