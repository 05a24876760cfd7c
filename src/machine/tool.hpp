// lagrange-run as a whole, with its ends injectable: `main` runs it on the
// standard streams, the tests on buffers in memory.
#pragma once

#include <span>
#include <string_view>

#include "common/stream.hpp"

namespace lagrange::machine {

// Handles the command line `args` (without the program's name), then runs
// the programs of `in` and writes their values to `out`, with diagnostics
// on `err`. Returns the exit status.
int tool(std::span<const std::string_view> args, Source& in, Sink& out, Sink& err);

} // namespace lagrange::machine
