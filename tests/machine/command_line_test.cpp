// The command line: options, X values per domain, and the status and
// message of each mistake.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/quote.hpp"
#include "machine/command_line.hpp"
#include "support/files.hpp"
#include "support/harness.hpp"
#include "support/usage.hpp"

namespace {

using lagrange::Request;
using lagrange::machine::CommandLine;
using lagrange::machine::DomainKind;
using lagrange::machine::parse_command_line;
using lagrange::testing::run_programs;

// The leading newline ends the line a message stands on and the trailing one ends the output, so
// this can be joined straight onto a message that has no newline of its own.
const std::string kTry = "\nTry 'lagrange-run --help' for more information.\n";
// Starts with a colon because it follows the quoted domain directly, as in "bad modulus in
// 'mod:1': M of mod:M is a whole number...".
const std::string kModulus = ": M of mod:M is a whole number of at least 2, in decimal digits";
// Both ends of the range are held from each side: 1 and 1024 are accepted in the first test, 0 and
// 1025 refused in the second.
const std::string kJobs = ": --jobs takes a whole number from 1 to 1024";
// Goes between a malformed X message and kTry. It opens with a newline but does not end with one,
// since kTry brings that itself.
const std::string kStandardInput =
    "\nlagrange-run reads its programs on standard input: lagrange-run X... < programs";

// Calls the parser directly, without running the tool, so it pins what is read from the arguments
// and not whether an X suits its domain. That is why "--domain=float" after "--" passes here as an
// X of the rational domain, though no such number exists.
TEST(CommandLine, ReadsTheDomainAndTheXValues)
{
    // The views point at string literals, which last for the whole run. The last three members
    // have defaults, so a row stops at the last one it needs, but an earlier one must be filled
    // with {} to reach a later one, as the --x-from and --jobs rows do.
    struct Row {
        std::vector<std::string_view> args;
        DomainKind domain;
        std::vector<std::string_view> xs;
        // The modulus is expected as the text given, not as a number: the long one below keeps its
        // leading zero.
        std::string_view modulus{}; // of mod:M
        // Empty stands for no --x-from, which is unambiguous because an empty file name is refused
        // as a missing value. The separate form takes the next argument whatever it starts with,
        // so "-xs" is a file name here.
        std::string_view x_from{};
        // Zero can only mean that --jobs was not given, as --jobs=0 is a mistake.
        std::size_t jobs = 0; // the cores
    };
    // Arguments with a leading minus sign need the most care: -3, -.5, -1/2, -inf and a lone - are
    // X values, and after "--" so is anything that looks like an option. Options may stand before,
    // between or after the X values. A repeated --domain or --jobs replaces the earlier one, so
    // --jobs=03 then --jobs=7 gives 7.
    const Row rows[] = {
        {{"4"}, DomainKind::rational, {"4"}},
        {{"--domain=float", "1", "2.5"}, DomainKind::floating, {"1", "2.5"}},
        {{"--domain", "integer", "-3"}, DomainKind::integer, {"-3"}},
        {{"-3", "--domain=float", "-.5"}, DomainKind::floating, {"-3", "-.5"}},
        {{"--", "--domain=float"}, DomainKind::rational, {"--domain=float"}},
        {{"--domain=integer", "--domain=rational", "1/2"}, DomainKind::rational, {"1/2"}},
        {{"-", "-1/2", "--domain", "float"}, DomainKind::floating, {"-", "-1/2"}},
        {{"--domain=float", "-inf", "inf"}, DomainKind::floating, {"-inf", "inf"}},
        {{"--domain=int64", "1"}, DomainKind::int64, {"1"}},
        {{"--domain", "int32", "-1"}, DomainKind::int32, {"-1"}},
        {{"--domain=float32", "-inf"}, DomainKind::float32, {"-inf"}},
        {{"--domain=mod:2", "1/3"}, DomainKind::modular, {"1/3"}, "2"},
        {{"--domain", "mod:0340282366920938463463374607431768211457", "3"},
         DomainKind::modular,
         {"3"},
         "0340282366920938463463374607431768211457"},
        // --x-from needs no X beside it; its file is read by the run.
        {{"--x-from=xs"}, DomainKind::rational, {}, {}, "xs"},
        {{"2", "--x-from", "-xs", "-1"}, DomainKind::rational, {"2", "-1"}, {}, "-xs"},
        {{"--jobs=1", "2"}, DomainKind::rational, {"2"}, {}, {}, 1},
        {{"--jobs", "1024", "2"}, DomainKind::rational, {"2"}, {}, {}, 1024},
        {{"--jobs=03", "--jobs=7", "2"}, DomainKind::rational, {"2"}, {}, {}, 7},
    };
    for (const Row& row : rows) {
        CommandLine line = parse_command_line(row.args);
        // If the parser refuses a row, its mistake text is printed with the failure.
        EXPECT_EQ(line.request, Request::run) << line.mistake;
        EXPECT_EQ(line.settings.domain, row.domain);
        // Order counts, and an option's separate value must not be left among the X values: "2
        // --x-from -xs -1" gives 2 and -1.
        EXPECT_EQ(line.operands, row.xs);
        EXPECT_EQ(line.settings.modulus, row.modulus);
        EXPECT_EQ(line.settings.x_from, row.x_from);
        EXPECT_EQ(line.settings.jobs, row.jobs);
    }
}

// Runs the tool itself, since many of these mistakes show only when an X is read in its domain.
// Standard error is compared whole, so a changed word or an extra line fails the row.
TEST(CommandLine, MistakesExitTwoWithAHint)
{
    // The message owns its text because many are joined from pieces, and a view of such a
    // temporary would dangle. The arguments are still views, so any string built for them must be
    // a named one that outlives the rows.
    struct Row {
        std::vector<std::string_view> args;
        std::string message;
    };
    // A modulus of 100,000 digits, even and odd, shown cut short where a
    // message names the domain, as every long text it quotes is.
    const std::string even_modulus = "--domain=mod:1" + std::string(99'999, '0');
    // One, 99,998 zeros and a one make 100,000 digits. The even modulus shares the factor 2 with
    // the denominator of 1/2 and gets that message; this one is paired with a malformed X instead.
    const std::string odd_modulus = "--domain=mod:1" + std::string(99'998, '0') + "1";
    // The part shown is 32 bytes: "mod:" is 4, the one is 1 and the zeros are 27. The dots come
    // after those, inside the quotes.
    const std::string long_domain = "'mod:1" + std::string(27, '0') + "...'";
    // Exactly 32 bytes is the longest domain name these rows show whole. It also appears without
    // quotes, unlike the one that is cut.
    const std::string nines = std::string(28, '9'); // mod: and these are 32 bytes
    const std::string widest_plain = "--domain=mod:" + nines;
    // Where an X could be faulted in several ways, the rows fix which message wins. Form comes
    // before wholeness, so 2.5x is malformed in the integer domain while 2.5 is not whole; a zero
    // denominator comes before a shared factor, so 1/0 is reported as such in mod:7. In that
    // domain 3/14 fails because 14 is 2 times 7, and in mod:10 0.5 fails as 1/2. The int64 and
    // int32 rows lie one step past each end of the range.
    const Row rows[] = {
        {{}, "no X given"},
        {{"--domain=float"}, "no X given"},
        {{"--frobnicate", "1"}, "unknown option '--frobnicate'"},
        {{"-h"}, "unknown option '-h'"},
        {{"1", "-infinity"}, "unknown option '-infinity'"},
        {{"-inf"}, "malformed X '-inf' for the rational domain"},
        {{"--domain=complex", "1"},
         "unknown domain 'complex': rational, integer, float, int64, int32, float32 or mod:M"},
        {{"1", "--domain"}, "option '--domain' needs a value"},
        {{"1", "--x-from"}, "option '--x-from' needs a value"},
        {{"--x-from="}, "option '--x-from' needs a value"},
        {{"--x-from=-"}, "--x-from cannot read standard input, which holds the programs"},
        {{"--x-from", "-", "1"}, "--x-from cannot read standard input, which holds the programs"},
        {{"--x-from=a", "--x-from=a"}, "--x-from can be given only once"},
        {{"--domain=", "1"}, "option '--domain' needs a value"},
        {{"--domain", "", "1"}, "option '--domain' needs a value"},
        {{"--domain=float=x", "1"},
         "unknown domain 'float=x': rational, integer, float, int64, int32, float32 or mod:M"},
        {{"--domains=float", "1"}, "unknown option '--domains=float'"},
        {{"--domain=mod:1", "1"}, "bad modulus in 'mod:1'" + kModulus},
        {{"--domain=mod:0", "1"}, "bad modulus in 'mod:0'" + kModulus},
        {{"--domain=mod:0001", "1"}, "bad modulus in 'mod:0001'" + kModulus},
        {{"--domain=mod:x", "1"}, "bad modulus in 'mod:x'" + kModulus},
        {{"--domain=mod:", "1"}, "bad modulus in 'mod:'" + kModulus},
        {{"--jobs=0", "1"}, "bad number of jobs '0'" + kJobs},
        {{"--jobs=1025", "1"}, "bad number of jobs '1025'" + kJobs},
        {{"--jobs=99999999999999999999999", "1"},
         "bad number of jobs '99999999999999999999999'" + kJobs},
        {{"--jobs=-1", "1"}, "bad number of jobs '-1'" + kJobs},
        {{"--jobs=+2", "1"}, "bad number of jobs '+2'" + kJobs},
        {{"--jobs=2x", "1"}, "bad number of jobs '2x'" + kJobs},
        {{"--jobs= 2", "1"}, "bad number of jobs ' 2'" + kJobs},
        {{"--jobs=", "1"}, "option '--jobs' needs a value"},
        {{"--domain=mod:-7", "1"}, "bad modulus in 'mod:-7'" + kModulus},
        {{"--domain=mod:+7", "1"}, "bad modulus in 'mod:+7'" + kModulus},
        {{"--domain=mod:7 ", "1"}, "bad modulus in 'mod:7 '" + kModulus},
        {{"--domain=mod:2^61-1", "1"}, "bad modulus in 'mod:2^61-1'" + kModulus},
        {{"--domain=mod:M", "1"}, "bad modulus in 'mod:M'" + kModulus},
        {{"--domain=mod", "1"},
         "unknown domain 'mod': rational, integer, float, int64, int32, float32 or mod:M"},
        {{"--domain", "--", "1"},
         "unknown domain '--': rational, integer, float, int64, int32, float32 or mod:M"},
        {{"1/0"}, "X '1/0' has a zero denominator"},
        {{"x"}, "malformed X 'x' for the rational domain"},
        {{"1.5.2"}, "malformed X '1.5.2' for the rational domain"},
        {{"1e"}, "malformed X '1e' for the rational domain"},
        // A folder is a file too, and no X.
        {{"."}, "malformed X '.' for the rational domain" + kStandardInput},
        {{"1e100001"},
         "X '1e100001' lies past the exact domains' bound: as d.ddd...eN with d not 0, N is at "
         "most 100000 either way"},
        {{"++1"}, "malformed X '++1' for the rational domain"},
        {{"1/+-2"}, "malformed X '1/+-2' for the rational domain"},
        {{"1.5/2"}, "malformed X '1.5/2' for the rational domain"},
        {{"--domain=integer", "1/2"},
         "X '1/2' is not a whole number, as the integer domain needs; --domain=rational takes it"},
        {{"--domain=integer", "-2.5"},
         "X '-2.5' is not a whole number, as the integer domain needs; --domain=rational takes it"},
        {{"--domain=integer", "2.5x"}, "malformed X '2.5x' for the integer domain"},
        {{"--domain=float", "infinity"}, "malformed X 'infinity' for the float domain"},
        {{"--domain=float", "1/0"}, "X '1/0' has a zero denominator"},
        {{"--domain=float", "2.5.1"}, "malformed X '2.5.1' for the float domain"},
        {{"--domain=float32", "infinity"}, "malformed X 'infinity' for the float32 domain"},
        {{"--domain=int64", "inf"}, "malformed X 'inf' for the int64 domain"},
        {{"--domain=int64", "1/2"},
         "X '1/2' is not a whole number, as the int64 domain needs; --domain=rational takes it"},
        {{"--domain=int32", "2.5"},
         "X '2.5' is not a whole number, as the int32 domain needs; --domain=rational takes it"},
        {{"--domain=int64", "9223372036854775808"},
         "X '9223372036854775808' lies outside the range of the int64 domain"},
        {{"--domain=int64", "-9223372036854775809"},
         "X '-9223372036854775809' lies outside the range of the int64 domain"},
        {{"--domain=int32", "2147483648"},
         "X '2147483648' lies outside the range of the int32 domain"},
        {{"--domain=int32", "-2147483649"},
         "X '-2147483649' lies outside the range of the int32 domain"},
        {{"--domain=int32", "1e10"}, "X '1e10' lies outside the range of the int32 domain"},
        {{"--domain=mod:10", "1/2"},
         "X '1/2' has a denominator that shares a factor with M in the mod:10 domain"},
        {{"--domain=mod:10", "0.5"},
         "X '0.5' has a denominator that shares a factor with M in the mod:10 domain"},
        {{"--domain=mod:7", "3/14"},
         "X '3/14' has a denominator that shares a factor with M in the mod:7 domain"},
        {{"--domain=mod:7", "1/0"}, "X '1/0' has a zero denominator"},
        {{even_modulus, "1/2"},
         "X '1/2' has a denominator that shares a factor with M in the " + long_domain + " domain"},
        {{odd_modulus, "x"}, "malformed X 'x' for the " + long_domain + " domain"},
        {{widest_plain, "x"}, "malformed X 'x' for the mod:" + nines + " domain"},
        // The hint that programs come on standard input is for a file alone.
        {{"--domain=mod:7", "nan"}, "malformed X 'nan' for the mod:7 domain"},
        {{"--domain=integer", "inf"}, "malformed X 'inf' for the integer domain"},
        {{"--domain=float", "NaN"}, "malformed X 'NaN' for the float domain"},
        {{"2", ""}, "malformed X '' for the rational domain"},
        // Text from the command line cannot break its message's line.
        {{"1\nlagrange-run: line 9: forged"},
         "malformed X '1\\x0alagrange-run: line 9: forged' for the rational domain"},
        {{"--domain=\x1b[2J"},
         "unknown domain '\\x1b[2J': rational, integer, float, int64, int32, float32 or mod:M"},
        {{"--no\nsuch"}, "unknown option '--no\\x0asuch'"},
        // A file where an X belongs: programs come on standard input.
        {{RUN_FIXTURES "/faults.in"},
         "malformed X " + lagrange::quote(RUN_FIXTURES "/faults.in") + " for the rational domain" +
             kStandardInput},
    };
    for (const Row& row : rows) {
        // The same short program is on standard input for each row, so only the arguments differ.
        auto ran = run_programs("POP\nEND\n\n", row.args);
        EXPECT_EQ(ran.status, 2) << row.message;
        // Nothing may reach standard output, even where a good X precedes the bad one, as in the
        // row with 2 and an empty X.
        EXPECT_EQ(ran.out, "") << row.message;
        // Rows hold only the middle of the message; the tool's name and the closing hint are added
        // here. Comparing the whole text also shows that a newline inside an argument comes out as
        // \x0a and starts no line of its own.
        EXPECT_EQ(ran.err, "lagrange-run: " + row.message + kTry);
    }
}

// A file where an X belongs gets the hint that programs come on standard
// input, whether or not its name holds digits, as names of inputs often
// do; a name that is no file is malformed alone.
TEST(CommandLine, AFileGivenAsXIsToldWhereProgramsGo)
{
    const lagrange::testing::Scratch scratch;
    const std::string programs2 = (scratch / "programs2.txt").string();
    const std::string cases_10_in = (scratch / "cases-10.in").string();
    // Nothing is written at this path or at the other missing one. Its digit matches that of
    // programs2.txt, so the two differ in whether the file exists and not in the kind of name.
    const std::string missing3 = (scratch / "missing3.txt").string();
    const std::string programs = (scratch / "programs").string();
    const std::string missing = (scratch / "missing").string();
    // The stream is a temporary, destroyed at the end of the statement, so the file is flushed and
    // closed before the tool runs.
    std::ofstream(programs2) << "POP\nNUM 1\nEND\n\n";
    // This holds a case, one point (0, 1) and the closing 0, rather than a program. The hint is
    // expected all the same, so it does not depend on what the file contains.
    std::ofstream(cases_10_in) << "1 0 1 0\n";
    std::ofstream(programs) << "POP\nNUM 1\nEND\n\n";
    const struct {
        std::string x;
        bool hint;
    } rows[] = {{programs2, true},
                {cases_10_in, true},
                {programs, true},
                {missing3, false},
                {missing, false}};
    for (const auto& row : rows) {
        // The path comes second, after a good X, so the hint must work for an X in any place and
        // not just the first.
        const auto ran = run_programs("POP\nEND\n\n", {"1", row.x});
        EXPECT_EQ(ran.status, 2) << row.x;
        // The path depends on where the scratch folder lies and may be long, so the expected text
        // goes through quote rather than being written out with plain quotation marks.
        EXPECT_EQ(ran.err, "lagrange-run: malformed X " + lagrange::quote(row.x) +
                               " for the rational domain" + (row.hint ? kStandardInput : "") +
                               kTry);
    }
}

// --help lists each domain that --domain takes, one to a line.
TEST(CommandLine, HelpListsEveryDomain)
{
    const auto help = run_programs("", {"--help"});
    // The newline and two spaces tie the name to the start of a list line, and the space after it
    // keeps "float" from being satisfied by the line for float32.
    for (const std::string domain : {"rational", "integer", "float"})
        EXPECT_NE(help.out.find("\n  " + domain + " "), std::string::npos) << domain;
}

// The usage line names each option lagrange-run takes and no other, so
// that an option added to the table, or dropped from it, shows in --help.
TEST(Help, TheUsageLineNamesEachOptionTakenAndNoOther)
{
    const auto help = run_programs("", {"--help"});
    // One side is read from the help text and the other from the option table. Equality catches a
    // difference in either direction: an option missing from the usage line, or one named there
    // that the table lacks.
    EXPECT_EQ(lagrange::testing::options_named(help.out),
              lagrange::testing::options_taken(lagrange::machine::options()))
        << help.out;
}

} // namespace
