// Every message lagrange-run writes to standard error is worded here, and
// only here, but for those both programs share (common/messages.hpp):
// the manual page lists them all, and a test holds each piece of text below
// against that list.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/messages.hpp"
#include "machine/domain.hpp"

namespace lagrange::machine::messages {

inline constexpr std::string_view kToolName = "lagrange-run";

using lagrange::messages::at_line;
using lagrange::messages::in_file;

// Faults of a program. `instruction` is a mnemonic and `line` quoted; `x`
// is shown whole as typed: it read as a number on the user's own command
// line, so it holds nothing to escape, and cut short two X could look alike.
inline std::string underflow(std::string_view instruction, std::size_t needs, std::size_t holds)
{
    return "stack underflow: " + std::string(instruction) + " needs " + std::to_string(needs) +
           (needs == 1 ? " value" : " values") + ", the stack holds " + std::to_string(holds);
}

// Why a DIV left its dividend as it was at X = x.
inline std::string division_fault(Division division, std::string_view x)
{
    std::string_view why = "by zero";
    if (division == Division::overflows)
        why = "overflows";
    else if (division == Division::no_inverse)
        why = "by a value that shares a factor with the modulus";
    return "DIV " + std::string(why) + " at X = " + std::string(x);
}

inline std::string out_of_range(std::string_view line)
{
    return "number out of the domain's range in " + std::string(line);
}

inline std::string end_leaves(std::size_t values)
{
    return "END leaves " + std::to_string(values) + " values on the stack, not one";
}

inline constexpr std::string_view kEmptyLine = "an empty line where an instruction belongs";
inline constexpr std::string_view kCarriageReturn =
    "the line ends with a carriage return; programs use LF line ends";

inline std::string malformed_number(std::string_view line)
{
    return "malformed number in " + std::string(line);
}

inline std::string unknown_instruction(std::string_view line)
{
    return "unknown instruction " + std::string(line);
}

// Follows unknown_instruction when the first line of the input is
// integers, as lagrange's cases are: they were given in place of programs.
inline constexpr std::string_view kLooksLikeCases =
    "; the input looks like cases for lagrange, which writes the programs: "
    "lagrange < cases | lagrange-run X...";

inline std::string no_empty_line(std::string_view line)
{
    return "expected an empty line after END, found " + std::string(line);
}

inline constexpr std::string_view kEndsInsideProgram = "the input ends inside a program";

// The command line; each goes out with the hint of common/messages.hpp.
// `domains` lists those there are, from rational to mod:M, as --help does.
inline std::string unknown_domain(std::string_view name, std::string_view domains)
{
    return "unknown domain " + std::string(name) + ": " + std::string(domains);
}

// `domain` is --domain's value, as mod:1 or mod:x.
inline std::string bad_modulus(std::string_view domain)
{
    return "bad modulus in " + std::string(domain) +
           ": M of mod:M is a whole number of at least 2, in decimal digits";
}

inline constexpr std::string_view kNoX = "no X given";
inline constexpr std::string_view kXFromStandardInput =
    "--x-from cannot read standard input, which holds the programs";
inline constexpr std::string_view kXFromTwice = "--x-from can be given only once";
inline constexpr std::string_view kTableOrTrace = "--table and --trace cannot be given together";

// `jobs` is --jobs's value, quoted.
inline std::string bad_jobs(std::string_view jobs, std::size_t most)
{
    return "bad number of jobs " + std::string(jobs) + ": --jobs takes a whole number from 1 to " +
           std::to_string(most);
}

inline std::string malformed_x(std::string_view x, std::string_view domain)
{
    return "malformed X " + std::string(x) + " for the " + std::string(domain) + " domain";
}

inline std::string zero_denominator(std::string_view x)
{
    return "X " + std::string(x) + " has a zero denominator";
}

// `bound` is the largest exponent either way, as X shows it written d.ddd...eN.
inline std::string past_bound(std::string_view x, long bound)
{
    return "X " + std::string(x) + " lies past the exact domains' bound: as d.ddd...eN with d " +
           "not 0, N is at most " + std::to_string(bound) + " either way";
}

// `domain` is --domain's value: integer, int64 or int32.
inline std::string not_whole(std::string_view x, std::string_view domain)
{
    return "X " + std::string(x) + " is not a whole number, as the " + std::string(domain) +
           " domain needs; --domain=rational takes it";
}

inline std::string x_out_of_range(std::string_view x, std::string_view domain)
{
    return "X " + std::string(x) + " lies outside the range of the " + std::string(domain) +
           " domain";
}

// `domain` is --domain's value, mod:M.
inline std::string x_no_inverse(std::string_view x, std::string_view domain)
{
    return "X " + std::string(x) + " has a denominator that shares a factor with M in the " +
           std::string(domain) + " domain";
}

// Follows malformed_x for an X that names a file.
inline constexpr std::string_view kProgramsOnStandardInput =
    "\nlagrange-run reads its programs on standard input: lagrange-run X... < programs";

} // namespace lagrange::machine::messages
