// Every message lagrange writes to standard error is worded here, and only
// here, but for those both programs share (common/messages.hpp): the
// manual page lists them all, and a test holds each piece of text below
// against that list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/messages.hpp"

namespace lagrange::generator::messages {

inline constexpr std::string_view kToolName = "lagrange";

// What the input must hold next, named for a message.
inline std::string count_of_case(long ordinal)
{
    return "the count of case " + std::to_string(ordinal);
}

inline std::string point_of_case(std::string_view coordinate, std::int64_t point,
                                 std::int32_t count, long ordinal)
{
    return std::string(coordinate) + " of point " + std::to_string(point) + " of " +
           std::to_string(count) + " in case " + std::to_string(ordinal);
}

using lagrange::messages::at_line;

// Those about standard input name no file.
using lagrange::messages::in_file;

// Bad input: `token` is quoted, and `what` names what was expected.
inline std::string not_an_integer(std::string_view what, std::string_view token)
{
    return "expected " + std::string(what) + ", found " + std::string(token) +
           ", which is not an integer";
}

inline std::string outside_the_range(std::string_view what, std::string_view token)
{
    return "expected " + std::string(what) + ", found " + std::string(token) +
           ", which is outside the 32-bit range";
}

inline std::string end_of_input(std::string_view what, bool count_expected)
{
    return "expected " + std::string(what) + ", found the end of input" +
           (count_expected ? " (a count of 0 must end it)" : "");
}

inline std::string repeated_x(long ordinal, std::int32_t value)
{
    return "warning: case " + std::to_string(ordinal) + " repeats x = " + std::to_string(value) +
           ", so its program divides by zero";
}

inline constexpr std::string_view kCutShort = "out of memory; the last program is cut short";

} // namespace lagrange::generator::messages
