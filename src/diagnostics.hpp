// Messages on standard error, in the Unix form "program: message".
#pragma once

#include <string>
#include <string_view>
#include <system_error>

#include "stream.hpp"

namespace lagrange {

// Writes one diagnostic line. One that cannot be written has nowhere else
// to go, so its failure is dropped.
inline void report(Sink& err, std::string_view program, std::string_view message)
{
    try {
        std::string line;
        line.reserve(program.size() + message.size() + 3);
        line.append(program).append(": ").append(message).append("\n");
        err.write(line);
    } catch (const std::system_error&) {
    }
}

} // namespace lagrange
