// The command line of lagrange-run: options, then the values of X.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lagrange::machine {

enum class DomainKind { rational, integer, floating };

// What is written for each program: its values line, a table of X and
// value rows, or a trace of every line it runs.
enum class LayoutKind { values, table, trace };

struct CommandLine {
    enum class Action { run, help, version, fail };

    Action action = Action::run;
    DomainKind domain = DomainKind::rational;
    LayoutKind layout = LayoutKind::values;
    std::vector<std::string_view> xs; // as written, for the domain to read
    std::string error;                // what is wrong, when action is fail
};

// Reads `args` (without the program's name). An argument that starts with
// "--" is an option, as is one that starts with "-" and then neither a
// digit nor a point; every other argument, and everything after "--", is
// an X, so that negative values need no "--" before them.
CommandLine parse_command_line(std::span<const std::string_view> args);

// The name of a domain as --domain takes it.
std::string_view domain_name(DomainKind domain);

} // namespace lagrange::machine
