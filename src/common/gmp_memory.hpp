// GMP's memory, the heap's and the stack's, as the rest of each program
// has it.
#pragma once

namespace lagrange {

// Has GMP throw std::bad_alloc when memory runs out, in place of its own
// message and abort, so that memory running out ends a run the way it does
// elsewhere: with the finished output written, and the fault reported.
// It also takes now the call stack that GMP's deepest arithmetic may
// need, so that memory running out later is always a bad_alloc. False when
// even that stack cannot be had: memory has run out before the run began.
// Both programs' `main` call it first, and so do the tests and fuzzers.
[[nodiscard]] bool install_gmp_memory();

} // namespace lagrange
