// The command line of lagrange-run: its own options, then the values of X.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "common/options.hpp"

namespace lagrange::machine {

enum class DomainKind { rational, integer, floating, int64, int32, float32, modular };

// What is written for each program: its values line, a table of X and
// value rows, or a trace of every line it runs.
enum class LayoutKind { values, table, trace };

// What the options of lagrange-run set.
struct Settings {
    DomainKind domain = DomainKind::rational;
    // The modular domain's M, as written: decimal digits, at least 2.
    std::string_view modulus;
    bool table = false;
    bool trace = false;
    bool progress = false; // --progress: a progress line on standard error
    // The file of --x-from, whose X follow those of the operands; empty
    // when none is named.
    std::string_view x_from;
    // --jobs: how many threads run programs at once; 0 when not given, for
    // as many as the process has cores.
    std::size_t jobs = 0;

    LayoutKind layout() const
    {
        return trace ? LayoutKind::trace : table ? LayoutKind::table : LayoutKind::values;
    }
};

// The operands are the values of X, as written, for the domain to read.
using CommandLine = lagrange::CommandLine<Settings>;

// Reads `args` (without the program's name). An argument that starts with
// "-" and then a digit or a point is an X, and so is "-inf", so that
// negative values need no "--" before them; so is one that does not start
// with "-", and "-" alone.
// No X and no --x-from is a mistake; a file that holds no X is found so
// when it is read.
CommandLine parse_command_line(std::span<const std::string_view> args);

// The most threads --jobs takes.
inline constexpr std::size_t kMostJobs = 1024;

// The options lagrange-run takes, as its usage line names them.
std::span<const Option<Settings>> options();

// A domain as --domain names it and --help tells of it: `help` is the
// text of its line, with a line feed where it goes on to another. The
// modular domain is named with its M, as mod:M.
struct DomainChoice {
    std::string_view name;
    DomainKind kind;
    std::string_view help;
};

// Every domain, in the order that --help and the messages list them.
std::span<const DomainChoice> domains();

// The name of the domain the settings ask for, as --domain takes it
// (mod:7 for the modular domain modulo 7).
std::string domain_name(const Settings& settings);

} // namespace lagrange::machine
