// The command line of lagrange: the tool as a whole, with its ends
// injectable, so that tests and the fuzzer run what `main` runs.
#pragma once

#include <span>
#include <string_view>

#include "common/files.hpp"
#include "common/options.hpp"
#include "common/progress.hpp"
#include "common/stream.hpp"

namespace lagrange::generator {

// What the options of lagrange set.
struct Settings {
    bool progress = false; // --progress: a progress line on standard error
};

// Handles the command line `args` (without the program's name): --help,
// --version and --progress, lagrange's only options, then the operands,
// each a FILE opened by `open` or "-" for `in`, or `in` alone when there
// is none; these are filtered to `out`, with diagnostics on `err`. Returns
// the exit status: that of the filter, or 0 for --help and --version, or 2
// for an option it does not know.
int tool(std::span<const std::string_view> args, Source& in, Sink& out, Sink& err,
         const Open& open);

// The same with the clock the progress line reads, which the tests move
// by hand, and what redraws it between blocks.
int tool(std::span<const std::string_view> args, Source& in, Sink& out, Sink& err, const Open& open,
         const Clock& clock, const Heartbeat& heartbeat);

// The options lagrange takes, as its usage line names them.
std::span<const Option<Settings>> options();

// The same, with the files opened by open(2).
int tool(std::span<const std::string_view> args, Source& in, Sink& out, Sink& err);

} // namespace lagrange::generator
