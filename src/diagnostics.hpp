// Messages on standard error, in the Unix form "program: message".
#pragma once

#include <exception>
#include <initializer_list>
#include <new>
#include <string>
#include <string_view>

#include "stream.hpp"

namespace lagrange {

// Writes one diagnostic line: made whole, so that it goes out in one
// write, or piece by piece when there is no memory left to make it. One
// that cannot be written has nowhere else to go, so its failure is
// dropped.
inline void report(Sink& err, std::string_view program, std::string_view message)
{
    try {
        std::string line;
        line.reserve(program.size() + message.size() + 3);
        line.append(program).append(": ").append(message).append("\n");
        err.write(line);
        return;
    } catch (const std::bad_alloc&) {
    } catch (const std::exception&) {
        return;
    }
    try {
        for (std::string_view piece :
             {program, std::string_view(": "), message, std::string_view("\n")})
            err.write(piece);
    } catch (const std::exception&) {
    }
}

} // namespace lagrange
