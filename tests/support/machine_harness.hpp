// Runs lagrange-run in process on a buffer and captures what it writes.
#pragma once

#include <cstddef>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/stream.hpp"
#include "run/run.hpp"
#include "support/memory_ends.hpp"

namespace lagrange::testing {

struct Ran {
    int status;
    std::string out;
    std::string err;
};

// `chunk` limits how many bytes each read of the input returns.
inline Ran run_programs(std::string_view input, std::vector<std::string_view> args,
                        std::size_t chunk = std::numeric_limits<std::size_t>::max())
{
    MemorySource in(input, chunk);
    StringSink out;
    StringSink err;
    int status = machine::run_machine(args, in, out, err);
    return {status, std::move(out.text), std::move(err.text)};
}

// A fixture file's bytes; empty when it does not exist.
inline std::string fixture(const std::string& name)
{
    std::ifstream file(std::string(RUN_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace lagrange::testing
