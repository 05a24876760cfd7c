#include "common/gmp_memory.hpp"

#include <cstdlib>
#include <new>

#include <gmp.h>

namespace lagrange {

namespace {

// GMP's manual leaves a throw through its code undefined; what makes it
// hold here is that GMP's C code carries unwind tables, that no assembly
// routine is active when GMP allocates, and that GMP sets an integer's
// pointer only after its block is had. A throw may leave GMP's own scratch
// unfreed, which matters nothing as the run then ends. The blocks are
// malloc's, as with GMP's defaults, so either set of functions may free
// what the other allocated.
void* allocate(std::size_t size)
{
    void* block = std::malloc(size);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void* reallocate(void* block, std::size_t /*old_size*/, std::size_t size)
{
    void* moved = std::realloc(block, size);
    if (moved == nullptr)
        throw std::bad_alloc();
    return moved;
}

void release(void* block, std::size_t /*size*/)
{
    std::free(block);
}

} // namespace

void install_gmp_memory()
{
    mp_set_memory_functions(allocate, reallocate, release);
}

} // namespace lagrange
