// The command line of lagrange: the tool as a whole, with its two ends
// injectable, so that tests and the fuzzer run what `main` runs.
#pragma once

#include <span>
#include <string_view>

#include "common/stream.hpp"

namespace lagrange {

// Handles the command line `args` (without the program's name), then
// filters `in` to `out`, with diagnostics on `err`. Returns the exit
// status: that of the filter, or 0 for --help and --version, or 2 for a
// command line it does not know.
int run(std::span<const std::string_view> args, Source& in, Sink& out, Sink& err);

} // namespace lagrange
