/*
 * Gives GMP allocation functions built on malloc that end the process rather than return null.
 */
#include "gmp_memory.hpp"

#include <gmp.h>

#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace lagrange {

namespace {

[[noreturn]] void out_of_memory()
{
    constexpr const char* kMessage = "lagrange-run: out of memory\n";
    // Goes straight to the descriptor, as stdio might itself need memory.
    [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, kMessage, std::strlen(kMessage));
    // Runs no destructors or exit handlers, so output still buffered in the process is not
    // flushed.
    std::_Exit(1);
}

void* allocate(std::size_t size)
{
    void* block = std::malloc(size);
    if (block == nullptr)
        out_of_memory();
    return block;
}

void* reallocate(void* block, std::size_t, std::size_t size)
{
    void* moved = std::realloc(block, size);
    if (moved == nullptr)
        out_of_memory();
    return moved;
}

void release(void* block, std::size_t)
{
    std::free(block);
}

} // namespace

void exit_when_gmp_runs_out()
{
    mp_set_memory_functions(allocate, reallocate, release);
}

} // namespace lagrange
