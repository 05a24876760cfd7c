// Runs either program whole, in process, on a buffer, and captures what it
// writes: lagrange through run_tool, lagrange-run through run_programs.
#pragma once

#include <cstddef>
#include <limits>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/entry.hpp"
#include "common/stream.hpp"
#include "generator/tool.hpp"
#include "machine/tool.hpp"
#include "support/memory_ends.hpp"

namespace lagrange::testing {

struct Result {
    int status;
    std::string out;
    std::string err;
    bool operator==(const Result&) const = default;
};

// A run as a failed check shows it: its status and the start of each end.
inline std::ostream& operator<<(std::ostream& stream, const Result& ran)
{
    return stream << "status " << ran.status << "\n--- out\n"
                  << ran.out.substr(0, 2000) << "\n--- err\n"
                  << ran.err.substr(0, 2000);
}

// A tool's `main` as it runs on the command line `args`, with the input
// served at most `chunk` bytes per read.
inline Result run_in_process(Tool tool, std::string_view input,
                             std::span<const std::string_view> args, std::size_t chunk)
{
    MemorySource in(input, chunk);
    StringSink out;
    StringSink err;
    const int status = tool(args, in, out, err);
    return {status, std::move(out.text), std::move(err.text)};
}

// lagrange on the cases in `input`.
inline Result run_tool(std::string_view input, std::vector<std::string_view> args = {},
                       std::size_t chunk = std::numeric_limits<std::size_t>::max())
{
    return run_in_process(generator::tool, input, args, chunk);
}

// lagrange-run on the programs in `input`.
inline Result run_programs(std::string_view input, std::vector<std::string_view> args,
                           std::size_t chunk = std::numeric_limits<std::size_t>::max())
{
    return run_in_process(machine::tool, input, args, chunk);
}

// lagrange-run on the programs `in` serves, tuned: on several threads,
// its input cut into pieces as `tuning` says.
inline Result run_programs(Source& in, std::span<const std::string_view> args,
                           const machine::Tuning& tuning)
{
    StringSink out;
    StringSink err;
    const int status = machine::tool(args, in, out, err, tuning);
    return {status, std::move(out.text), std::move(err.text)};
}

// lagrange-run on the programs in `input`, tuned.
inline Result run_programs(std::string_view input, std::vector<std::string_view> args,
                           const machine::Tuning& tuning,
                           std::size_t chunk = std::numeric_limits<std::size_t>::max())
{
    MemorySource in(input, chunk);
    return run_programs(in, args, tuning);
}

// How many times `part` occurs in `text`.
inline std::size_t occurrences(std::string_view text, std::string_view part)
{
    std::size_t found = 0;
    for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

} // namespace lagrange::testing
