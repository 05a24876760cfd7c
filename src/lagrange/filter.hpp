// The filter: cases in, one program per case out.
#pragma once

#include "common/stream.hpp"

namespace lagrange {

// Reads cases from `in` up to the final count of 0 and writes one program
// per case to `out`, with diagnostics on `err`. Returns the exit status:
// 0, or 1 after bad input, memory running out or a failed read or write.
int filter(Source& in, Sink& out, Sink& err);

} // namespace lagrange
