// GMP's memory, as the rest of each program has it.
#pragma once

namespace lagrange {

// Has GMP throw std::bad_alloc when memory runs out, in place of its own
// message and abort, so that memory running out ends a run the way it does
// elsewhere: with the finished output written, and the fault reported.
// Both programs' `main` call it first, and so do the tests and fuzzers.
void install_gmp_memory();

} // namespace lagrange
