#include "common/process_memory.hpp"

#include <algorithm>
#include <cstdlib>
#include <new>

#include <gmp.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>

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

// The call stack that GMP's deepest arithmetic may take, with a margin to
// spare: its scratch lives on the stack, more of it for larger values. The
// least `ulimit -s` each benchmark case runs under: some 70 KiB for
// lagrange's 4,000 points; less than 128 KiB for lagrange-run's 250-point
// program and 384 KiB for its 1,000-point one (docs/design.md).
constexpr std::size_t kStackReserve = std::size_t{1} << 20;
constexpr std::size_t kFrame = std::size_t{1} << 16;

// Extends the stack `frames` frames of kFrame bytes below this one. Each
// frame is touched at its lowest byte, which is where it reaches.
[[gnu::noinline]] void touch_stack(std::size_t frames)
{
    char frame[kFrame];
    frame[0] = 0;
    // The frame's address escapes to code the compiler cannot see through,
    // so it keeps the whole frame rather than the bytes used.
    asm volatile("" : : "r"(frame) : "memory");
    if (frames > 1)
        touch_stack(frames - 1);
    asm volatile("" : : "r"(frame) : "memory"); // and keeps it past the call
}

// How much stack may be taken: kStackReserve, or less under a lower limit,
// leaving a frame's worth for the rest of the run.
std::size_t stack_to_take()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kStackReserve;
    const auto most = static_cast<std::size_t>(limit.rlim_cur);
    return most > 2 * kFrame ? std::min(kStackReserve, most - 2 * kFrame) : 0;
}

// GMP asks for large blocks around every large step, its scratch above
// all, and frees them again at once. By default the C library maps each
// block past 128 KiB from the kernel and unmaps it when freed, and gives
// the heap's free top back, so every such step paid for fresh pages: at
// 500 points, a quarter of lagrange-run's time was the kernel's. Blocks up
// to the largest threshold the C library takes come from the heap instead,
// and the free top is kept up to as much again, so that the next step
// reuses them.
constexpr int kHeapBlocks = 32 << 20;

void keep_the_heap()
{
    mallopt(M_MMAP_THRESHOLD, kHeapBlocks);
    mallopt(M_TRIM_THRESHOLD, kHeapBlocks);
}

} // namespace

void install_gmp_memory()
{
    mp_set_memory_functions(allocate, reallocate, release);
}

bool prepare_process_memory()
{
    install_gmp_memory();
    keep_the_heap();
    // A stack that cannot grow later would end a run with a crash, not a
    // message: the address space for it is asked for now, and had first
    // through mmap, which says no where touching the stack would crash.
    const std::size_t bytes = stack_to_take();
    if (bytes == 0)
        return true;
    void* probe = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe == MAP_FAILED)
        return false;
    munmap(probe, bytes);
    touch_stack(bytes / kFrame);
    return true;
}

} // namespace lagrange
