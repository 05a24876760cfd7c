// Memory as the rest of each program has it: GMP's, the heap's and the
// stack's, all set for the whole process at its start.
#pragma once

namespace lagrange {

// Has GMP throw std::bad_alloc when memory runs out, in place of its own
// message and abort, so that memory running out ends a run the way it does
// elsewhere: with the finished output written, and the fault reported.
void install_gmp_memory();

// Everything each program sets about memory before it starts: GMP's
// functions above; the C library's heap policy for the whole process
// (mallopt), which keeps large blocks for reuse; and the call stack that
// GMP's deepest arithmetic may need, taken now so that memory running out
// later is always a bad_alloc. False when even that stack cannot be had:
// memory has run out before the run began. Both programs' `main` call it
// first, and so do the tests and fuzzers.
[[nodiscard]] bool prepare_process_memory();

} // namespace lagrange
