// The command line: options, X values per domain, and the status and
// message of each mistake.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/command_line.hpp"
#include "support/harness.hpp"

namespace {

using lagrange::machine::CommandLine;
using lagrange::machine::DomainKind;
using lagrange::machine::parse_command_line;
using lagrange::testing::run_programs;

// Ends each expected error. Its leading newline closes the message line, so messages in the rows
// carry none.
const std::string kTry = "\nTry 'lagrange-run --help' for more information.\n";

// Calls the parser directly, without running programs. The rows show that --domain takes its value
// after = or as the next argument, that the last one given wins, and that options may stand
// between operands. A minus before a digit or a point starts an X, and after -- even
// --domain=float is one.
TEST(CommandLine, ReadsTheDomainAndTheXValues)
{
    struct Row {
        std::vector<std::string_view> args;
        DomainKind domain;
        // The X values expected, in order and as written: the parser hands on text, and
        // string_view compares characters, not addresses.
        std::vector<std::string_view> xs;
    };
    const Row rows[] = {
        {{"4"}, DomainKind::rational, {"4"}},
        {{"--domain=float", "1", "2.5"}, DomainKind::floating, {"1", "2.5"}},
        {{"--domain", "integer", "-3"}, DomainKind::integer, {"-3"}},
        {{"-3", "--domain=float", "-.5"}, DomainKind::floating, {"-3", "-.5"}},
        {{"--", "--domain=float"}, DomainKind::rational, {"--domain=float"}},
        {{"--domain=integer", "--domain=rational", "1/2"}, DomainKind::rational, {"1/2"}},
    };
    for (const Row& row : rows) {
        CommandLine line = parse_command_line(row.args);
        EXPECT_EQ(line.action, CommandLine::Action::run) << line.error;
        EXPECT_EQ(line.domain, row.domain);
        EXPECT_EQ(line.xs, row.xs);
    }
}

// Runs the whole tool, so each row covers the exit status and both streams as well as the message.
// A good X does not excuse a later mistake: with 2 followed by an empty argument, the empty one is
// refused and nothing is printed for 2.
TEST(CommandLine, MistakesExitTwoWithAHint)
{
    struct Row {
        std::vector<std::string_view> args;
        std::string message;
    };
    const Row rows[] = {
        {{}, "no X given"},
        {{"--domain=float"}, "no X given"},
        {{"--frobnicate", "1"}, "unknown option '--frobnicate'"},
        {{"-h"}, "unknown option '-h'"},
        {{"--domain=complex", "1"}, "unknown domain 'complex': rational, integer or float"},
        {{"1", "--domain"}, "option '--domain' needs a domain"},
        {{"1/0"}, "malformed X '1/0' for the rational domain"},
        {{"x"}, "malformed X 'x' for the rational domain"},
        {{"1.5"}, "malformed X '1.5' for the rational domain"},
        {{"+1"}, "malformed X '+1' for the rational domain"},
        {{"1/-2"}, "malformed X '1/-2' for the rational domain"},
        {{"--domain=integer", "1/2"}, "malformed X '1/2' for the integer domain"},
        {{"--domain=float", "inf"}, "malformed X 'inf' for the float domain"},
        {{"--domain=float", "1e999"}, "malformed X '1e999' for the float domain"},
        {{"--domain=float", "1/0"}, "malformed X '1/0' for the float domain"},
        {{"--domain=float", "2.5.1"}, "malformed X '2.5.1' for the float domain"},
        {{"2", ""}, "malformed X '' for the rational domain"},
    };
    for (const Row& row : rows) {
        auto ran = run_programs("POP\nEND\n\n", row.args);
        EXPECT_EQ(ran.status, 2) << row.message;
        EXPECT_EQ(ran.out, "") << row.message;
        // Compares the whole error stream, so a second message or a missing hint fails too.
        EXPECT_EQ(ran.err, "lagrange-run: " + row.message + kTry);
    }
}

// --help lists each domain that --domain takes, one to a line.
TEST(CommandLine, HelpListsEveryDomain)
{
    // Needs neither an X nor a program: the input here is empty.
    const auto help = run_programs("", {"--help"});
    // The newline and two spaces tie the name to the start of a help line, and the space after it
    // demands the whole word, so a line for float32 would not pass for float.
    for (const std::string domain : {"rational", "integer", "float"})
        EXPECT_NE(help.out.find("\n  " + domain + " "), std::string::npos) << domain;
}

} // namespace
