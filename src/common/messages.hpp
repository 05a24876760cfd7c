// The wording of the messages both programs share; each program's own are
// in its messages.hpp. Both manual pages list these, and a test holds each
// piece of text below against both lists.
#pragma once

#include <string>
#include <string_view>

namespace lagrange::messages {

// What failed comes before the system's own description of why.
inline constexpr const char* kReadError = "read error";
inline constexpr const char* kWriteError = "write error";
inline constexpr std::string_view kOutOfMemory = "out of memory";

// A message about one line of the input, counted from 1.
inline std::string at_line(long line, std::string_view message)
{
    return "line " + std::to_string(line) + ": " + std::string(message);
}

// Any message about a file named on the command line, as `name` (plain or
// quoted) shows it. The message may be the system's reason why the file
// cannot be opened.
inline std::string in_file(std::string_view name, std::string_view message)
{
    return std::string(name) + ": " + std::string(message);
}

// Mistakes on the command line; `argument` and `option` come quoted.
inline std::string unknown_option(std::string_view argument)
{
    return "unknown option " + std::string(argument);
}

inline std::string needs_a_value(std::string_view option)
{
    return "option " + std::string(option) + " needs a value";
}

// A mistake on the command line, with a second line that says where to
// look.
inline std::string with_help_hint(std::string_view tool, std::string_view mistake)
{
    return std::string(mistake) + "\nTry '" + std::string(tool) + " --help' for more information.";
}

} // namespace lagrange::messages
