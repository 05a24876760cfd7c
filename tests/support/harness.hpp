// Runs the whole tool in process on a buffer and captures what it writes.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "lagrange/command_line.hpp"
#include "lagrange/filter.hpp"
#include "support/memory_ends.hpp"

namespace lagrange::testing {

struct Result {
    int status;
    std::string out;
    std::string err;
};

// `chunk` limits how many bytes each read of the input returns.
inline Result run_tool(std::string_view input, std::vector<std::string_view> args = {},
                       std::size_t chunk = std::numeric_limits<std::size_t>::max())
{
    MemorySource in(input, chunk);
    StringSink out;
    StringSink err;
    int status = run(args, in, out, err);
    return {status, std::move(out.text), std::move(err.text)};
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
