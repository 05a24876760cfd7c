// A NUM operand as the general decoder reads it, for the domains to load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lagrange::machine {

// A magnitude that fits in 64 bits (`wide` false), or the digits of a
// wider one, which the domains read themselves. Its fields are set by the
// decoder, never by default.
struct Literal {
    bool negative;
    bool wide;
    std::uint64_t magnitude;
    const char* first; // the magnitude's text, without the sign
    std::size_t length;

    std::string_view digits() const { return {first, length}; }
};

} // namespace lagrange::machine
