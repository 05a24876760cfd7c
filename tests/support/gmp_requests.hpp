// GMP's requests for memory, watched by a test: each allocation and
// reallocation is counted, and one of them can be made to find no memory.
#pragma once

#include <gmp.h>

#include <cstddef>
#include <cstdlib>
#include <new>

#include "common/gmp_memory.hpp"

namespace lagrange::testing {

// While one of these lives, GMP's memory functions are its own; then the
// programs' functions are installed again. GMP takes plain function
// pointers, so the counts live where those functions can see them.
class GmpRequests {
public:
    // `refused` is the request, counting from 1, that finds no memory; 0
    // refuses none.
    explicit GmpRequests(int refused = 0)
    {
        made_ = 0;
        refused_ = refused;
        mp_set_memory_functions(allocate, reallocate, release);
    }
    ~GmpRequests() { install_gmp_memory(); }
    GmpRequests(const GmpRequests&) = delete;
    GmpRequests& operator=(const GmpRequests&) = delete;

    // The allocations and reallocations asked for so far.
    int made() const { return made_; }

private:
    static void* allocate(std::size_t size)
    {
        return granted(++made_ == refused_ ? nullptr : std::malloc(size));
    }

    static void* reallocate(void* block, std::size_t /*old_size*/, std::size_t size)
    {
        return granted(++made_ == refused_ ? nullptr : std::realloc(block, size));
    }

    static void release(void* block, std::size_t /*size*/) { std::free(block); }

    static void* granted(void* block)
    {
        if (block == nullptr)
            throw std::bad_alloc();
        return block;
    }

    static inline int made_ = 0;
    static inline int refused_ = 0;
};

} // namespace lagrange::testing
