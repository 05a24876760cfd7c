// The whole tool, with its two ends injectable: `main` runs it on the
// standard streams, tests and the fuzzer on buffers in memory.
#pragma once

#include <span>
#include <string_view>

#include "stream.hpp"

namespace lagrange {

// Handles the command line `args` (without the program's name), then
// filters `in` to `out`, with diagnostics on `err`. Returns the exit status.
int run(std::span<const std::string_view> args, Source& in, Sink& out, Sink& err);

// Reads cases from `in` up to the final count of 0 and writes one program
// per case to `out`. Returns 0, or 1 after bad input or a failed write.
int filter(Source& in, Sink& out, Sink& err);

} // namespace lagrange
