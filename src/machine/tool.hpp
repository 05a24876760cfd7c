// lagrange-run as a whole, with its ends injectable: `main` runs it on the
// standard streams, the tests on buffers in memory.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "common/progress.hpp"
#include "common/stream.hpp"
#include "machine/pieces.hpp"

namespace lagrange::machine {

// Handles the command line `args` (without the program's name), then runs
// the programs of `in` and writes their values to `out`, with diagnostics
// on `err`. Returns the exit status.
int tool(std::span<const std::string_view> args, Source& in, Sink& out, Sink& err);

// For the tests: how the rational domain goes about what gives the same
// bytes whichever way it goes, so that the ways can be compared on the
// tool whole. gather_from is the fewest limbs at which sums gather, or
// SIZE_MAX for never; none is the domain's own.
// pieces, where given, is how a run on several threads cuts its input
// (machine/threaded_run.hpp), so that the tests can cut it anywhere.
struct Tuning {
    std::optional<std::size_t> gather_from;
    std::optional<PieceSizes> pieces;
};

int tool(std::span<const std::string_view> args, Source& in, Sink& out, Sink& err,
         const Tuning& tuning);

// The same with the clock the progress line (--progress) reads, which the
// tests move by hand, and what redraws it between blocks.
int tool(std::span<const std::string_view> args, Source& in, Sink& out, Sink& err,
         const Tuning& tuning, const Clock& clock, const Heartbeat& heartbeat);

} // namespace lagrange::machine
