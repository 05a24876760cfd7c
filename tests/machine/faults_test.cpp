// Faults in programs: each is reported with its line, the program's line
// still appears with the error marker, and the run goes on with the next
// program and ends with status 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/tool.hpp"
#include "support/failing_sinks.hpp"
#include "support/files.hpp"
#include "support/harness.hpp"
#include "support/memory_ends.hpp"

namespace {

using lagrange::testing::fixture;
using lagrange::testing::run_programs;

struct Fault {
    std::string input;
    std::vector<std::string_view> args;
    std::string out;
    std::string err; // without the "lagrange-run: " before each line
};

std::string prefixed(const std::string& messages)
{
    std::string out;
    std::size_t at = 0;
    while (at < messages.size()) {
        auto eol = messages.find('\n', at);
        out += "lagrange-run: " + messages.substr(at, eol + 1 - at);
        at = eol + 1;
    }
    return out;
}

void check(const std::vector<Fault>& faults)
{
    for (const Fault& f : faults) {
        auto ran = run_programs(f.input, f.args);
        EXPECT_EQ(ran.status, 1) << f.input;
        EXPECT_EQ(ran.out, f.out) << f.input;
        EXPECT_EQ(ran.err, prefixed(f.err)) << f.input;
    }
}

const std::string kGood = "NUM 1\nADD\nEND\n\n"; // X + 1

TEST(Faults, StackUnderflowNamesTheInstructionAndTheDepth)
{
    check({
        {"POP\nINV\nEND\n\n",
         {"1"},
         "error\n",
         "line 2: stack underflow: INV needs 1 value, the stack holds 0\n"},
        {"POP\nDUP\nEND\n\n",
         {"1"},
         "error\n",
         "line 2: stack underflow: DUP needs 1 value, the stack holds 0\n"},
        {"POP\nPOP\nEND\n\n",
         {"1"},
         "error\n",
         "line 2: stack underflow: POP needs 1 value, the stack holds 0\n"},
        {"SWP\nEND\n\n",
         {"1"},
         "error\n",
         "line 1: stack underflow: SWP needs 2 values, the stack holds 1\n"},
        {"ADD\nEND\n\n",
         {"1"},
         "error\n",
         "line 1: stack underflow: ADD needs 2 values, the stack holds 1\n"},
        {"SUB\nEND\n\n",
         {"1"},
         "error\n",
         "line 1: stack underflow: SUB needs 2 values, the stack holds 1\n"},
        {"MUL\nEND\n\n",
         {"1"},
         "error\n",
         "line 1: stack underflow: MUL needs 2 values, the stack holds 1\n"},
        {"DIV\nEND\n\n",
         {"1", "2"},
         "error error\n",
         "line 1: stack underflow: DIV needs 2 values, the stack holds 1\n"},
    });
}

TEST(Faults, DivisionByZeroFaultsOnlyAtTheXWhereItHappens)
{
    // (X - 3) as the divisor: zero at X = 3 alone.
    const std::string divides = "NUM 1\nSWP\nNUM 3\nSUB\nDIV\nEND\n\n";
    check({
        {divides, {"1", "3", "5"}, "-1/2 error 1/2\n", "line 5: DIV by zero at X = 3\n"},
        {divides, {"--domain=integer", "4", "3"}, "1 error\n", "line 5: DIV by zero at X = 3\n"},
        {"NUM 0\nDIV\nNUM 0\nDIV\nEND\n\n" + kGood,
         {"7"},
         "error\n8\n",
         "line 2: DIV by zero at X = 7\n"},
    });
    auto ran = run_programs(divides, {"--domain=float", "3"});
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, "inf\n");
    EXPECT_EQ(ran.err, "");
}

// END takes the one value left, or none; from two values on it faults,
// and the next program runs as usual.
TEST(Faults, EndNeedsOneValueOrNone)
{
    const struct {
        std::size_t depth;
        std::string lines; // from X alone to `depth` values
        std::string out;
        std::string err;
    } rows[] = {
        {0, "POP\n", "none\n2\n", ""},
        {1, "", "1\n2\n", ""},
        {2, "DUP\n", "error\n2\n", "line 2: END leaves 2 values on the stack, not one\n"},
        {3, "DUP\nDUP\n", "error\n2\n", "line 3: END leaves 3 values on the stack, not one\n"},
    };
    for (const auto& row : rows) {
        auto ran = run_programs(row.lines + "END\n\n" + kGood, {"1"});
        EXPECT_EQ(ran.status, row.err.empty() ? 0 : 1) << row.depth << " values";
        EXPECT_EQ(ran.out, row.out) << row.depth << " values";
        EXPECT_EQ(ran.err, row.err.empty() ? "" : prefixed(row.err)) << row.depth << " values";
    }
}

TEST(Faults, LinesOutsideTheLanguage)
{
    check({
        {"FOO\nEND\n\n", {"1"}, "error\n", "line 1: unknown instruction 'FOO'\n"},
        {"add\nEND\n\n", {"1"}, "error\n", "line 1: unknown instruction 'add'\n"},
        {"ADD \nEND\n\n", {"1"}, "error\n", "line 1: unknown instruction 'ADD '\n"},
        {"DUP\r\nEND\n\n",
         {"1"},
         "error\n",
         "line 1: the line ends with a carriage return; programs use LF line ends\n"},
        {"NUM\nEND\n\n", {"1"}, "error\n", "line 1: unknown instruction 'NUM'\n"},
        {std::string(40, 'Z') + "\nEND\n\n",
         {"1"},
         "error\n",
         "line 1: unknown instruction '" + std::string(32, 'Z') + "...'\n"},
        // An empty line is a program of its own; what follows it is the next.
        {"\nEND\n\n", {"1"}, "error\n1\n", "line 1: an empty line where an instruction belongs\n"},
        {"NUM 012\nEND\n\n", {"1"}, "error\n", "line 1: malformed number in 'NUM 012'\n"},
        {"NUM +1\nEND\n\n", {"1"}, "error\n", "line 1: malformed number in 'NUM +1'\n"},
        {"NUM -\nEND\n\n", {"1"}, "error\n", "line 1: malformed number in 'NUM -'\n"},
        {"NUM \nEND\n\n", {"1"}, "error\n", "line 1: malformed number in 'NUM '\n"},
        {"NUM  1\nEND\n\n", {"1"}, "error\n", "line 1: malformed number in 'NUM  1'\n"},
        {"NUM 1x\nEND\n\n", {"1"}, "error\n", "line 1: malformed number in 'NUM 1x'\n"},
        {"NUM --1\nEND\n\n", {"1"}, "error\n", "line 1: malformed number in 'NUM --1'\n"},
        {"NUM 1.5\nEND\n\n",
         {"--domain=float", "1"},
         "error\n",
         "line 1: malformed number in 'NUM 1.5'\n"},
    });
}

// Cases for lagrange given in place of its programs: a first line of
// integers, each with an optional sign, between white space of any kind
// but the line feed, gets the hint; any other line, and such a line
// further on, does not.
TEST(Faults, CasesInPlaceOfProgramsGetAHint)
{
    const std::string hint = "; the input looks like cases for lagrange, which writes the "
                             "programs: lagrange < cases | lagrange-run X...";
    check({
        {"2\n1 3\n2 5\n1\n4 -9\n0\n",
         {"1"},
         "error\n",
         "line 1: unknown instruction '2'" + hint + "\nline 6: the input ends inside a program\n"},
        {"2  1 3  2 5  0",
         {"1"},
         "error\n",
         "line 1: unknown instruction '2  1 3  2 5  0'" + hint +
             "\nline 1: the input ends inside a program\n"},
        {" +2\t-0007\v\f5 \nEND\n\n",
         {"1"},
         "error\n",
         "line 1: unknown instruction ' +2\\x09-0007\\x0b\\x0c5 '" + hint + "\n"},
        {"DUP\n2\nEND\n\n", {"1"}, "error\n", "line 2: unknown instruction '2'\n"},
        {"2x\nEND\n\n", {"1"}, "error\n", "line 1: unknown instruction '2x'\n"},
        {"- 2\nEND\n\n", {"1"}, "error\n", "line 1: unknown instruction '- 2'\n"},
        {"2 +\nEND\n\n", {"1"}, "error\n", "line 1: unknown instruction '2 +'\n"},
        {"1.5\nEND\n\n", {"1"}, "error\n", "line 1: unknown instruction '1.5'\n"},
        {" \t\nEND\n\n", {"1"}, "error\n", "line 1: unknown instruction ' \\x09'\n"},
        {"2\r\nEND\n\n",
         {"1"},
         "error\n",
         "line 1: the line ends with a carriage return; programs use LF line ends\n"},
    });
}

// After a fault the program is only scanned for its END: a second fault
// in it is not reported, and the next program runs as usual.
TEST(Faults, AFaultSkipsToTheProgramsEnd)
{
    check({
        {"POP\nADD\nFOO\nDIV\nEND\n\n" + kGood,
         {"1"},
         "error\n2\n",
         "line 2: stack underflow: ADD needs 2 values, the stack holds 0\n"},
        {"BAD\nEND\n\nBAD\nEND\n\n" + kGood,
         {"1"},
         "error\nerror\n2\n",
         "line 1: unknown instruction 'BAD'\nline 4: unknown instruction 'BAD'\n"},
    });
}

// A damaged program never takes the good one after it: each program, as
// the empty lines separate them, gets its own line, and the good ones their
// values.
TEST(Faults, ADamagedStreamKeepsOneLinePerProgram)
{
    const std::string two = "POP\nNUM 2\nEND\n\n"; // the good program after the damage
    check({
        {"POP\r\nNUM 1\r\nEND\r\n\r\nPOP\r\nNUM 2\r\nEND\r\n\r\n",
         {"1"},
         "error\nerror\n",
         "line 1: the line ends with a carriage return; programs use LF line ends\n"
         "line 5: the line ends with a carriage return; programs use LF line ends\n"},
        {"POP\nNUM 1\nEND\n\n\n" + two,
         {"1"},
         "1\nerror\n2\n",
         "line 5: an empty line where an instruction belongs\n"},
        {"POP\nNUM 1\nEND \n\n" + two, {"1"}, "error\n2\n", "line 3: unknown instruction 'END '\n"},
        {std::string("POP\nNUM 1\nEND\0\n\n", 16) + two,
         {"1"},
         "error\n2\n",
         "line 3: unknown instruction 'END\\x00'\n"},
        {"POP\nNUM 1\n\n" + two,
         {"1", "5"},
         "error error\n2 2\n",
         "line 3: an empty line where an instruction belongs\n"},
        {"FOO\nEND\r\n\r\n" + two, {"1"}, "error\n2\n", "line 1: unknown instruction 'FOO'\n"},
    });
}

TEST(Faults, TheEmptyLineAfterEndIsRequired)
{
    // The line in its place starts the next program.
    check({
        {"NUM 1\nADD\nEND\nNUM 2\nADD\nEND\n\n",
         {"1"},
         "error\n3\n",
         "line 4: expected an empty line after END, found NUM\n"},
        {"END\nfoo\nEND\n\n",
         {"1"},
         "error\nerror\n",
         "line 2: expected an empty line after END, found 'foo'\n"
         "line 2: unknown instruction 'foo'\n"},
    });
}

// How the input ends, after a good program: END closes the last program
// at the end of the input, line feed or not, as a program written by hand
// ends; anywhere else the empty line after END is still required.
TEST(Faults, HowTheInputEnds)
{
    struct Ending {
        std::string last; // the input's last program
        int status;
        std::string out; // both programs' lines
        std::string err;
    };
    const std::vector<Ending> endings{
        {"NUM 1\nADD\nEND\n", 0, "2\n2\n", ""},
        {"NUM 1\nADD\nEND\n\n", 0, "2\n2\n", ""},
        {"NUM 1\nADD\nEND", 0, "2\n2\n", ""},
        {"DUP\nEND\n", 1, "2\nerror\n", "line 6: END leaves 2 values on the stack, not one\n"},
        {"POP\nEND\n", 0, "2\nnone\n", ""},
        {"FOO\nEND\n", 1, "2\nerror\n", "line 5: unknown instruction 'FOO'\n"},
        {"NUM 1\nADD\n", 1, "2\nerror\n", "line 6: the input ends inside a program\n"},
        {"NUM 1\nADD", 1, "2\nerror\n", "line 6: the input ends inside a program\n"},
        {"NUM 1\nADD\nEND\nDUP\n", 1, "2\nerror\nerror\n",
         "line 8: expected an empty line after END, found DUP\n"
         "line 8: the input ends inside a program\n"},
        {"NUM 1\nADD\nEND\nDUP", 1, "2\nerror\nerror\n",
         "line 8: expected an empty line after END, found DUP\n"
         "line 8: the input ends inside a program\n"},
        {"NUM 1\nADD\nEND\r\n", 1, "2\nerror\n",
         "line 7: the line ends with a carriage return; programs use LF line ends\n"
         "line 7: the input ends inside a program\n"},
    };
    for (const Ending& e : endings)
        for (std::size_t chunk : {std::size_t{1}, std::size_t{1} << 20}) {
            auto ran = run_programs(kGood + e.last, {"1"}, chunk);
            EXPECT_EQ(ran.status, e.status) << e.last;
            EXPECT_EQ(ran.out, e.out) << e.last;
            EXPECT_EQ(ran.err, prefixed(e.err)) << e.last;
        }
}

TEST(Faults, CleanRunsEndWithStatusZero)
{
    const std::string mixed = kGood + "POP\nEND\n\n" + "NUM 1\nADD\nEND\n\n";
    for (const std::string& input : {std::string(), kGood, mixed}) {
        auto ran = run_programs(input, {"1"});
        EXPECT_EQ(ran.status, 0);
        EXPECT_EQ(ran.err, "");
    }
    EXPECT_EQ(run_programs(mixed, {"1"}).out, "2\nnone\n2\n");
}

// A stream with one fault of each kind between good programs: the lines
// out still match the programs one to one.
TEST(Faults, FixtureStreamOfFaults)
{
    const std::string input = fixture("faults.in");
    ASSERT_FALSE(input.empty());
    for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
        auto ran = run_programs(input, {"2", "1/2"}, chunk);
        EXPECT_EQ(ran.status, 1);
        EXPECT_EQ(ran.out, fixture("faults.out")) << "chunk " << chunk;
        EXPECT_EQ(ran.err, fixture("faults.err")) << "chunk " << chunk;
    }
}

} // namespace

namespace {

// A write that fails is reported at once, and the program being read when
// it failed still runs, its faults reported after the write's; the run
// ends with it, so the programs after it neither run nor fault.
TEST(FailedWrite, TheProgramBeingReadStillReportsItsFaults)
{
    // The first read brings the first program and the start of the second;
    // the output is flushed, and fails, before the second read.
    const std::string first = "POP\nNUM 1\nEND\n\nPOP\n";
    const std::string input = first + "NUM 2\nINV\nSWP\nEND\n\nPOP\nFOO\nEND\n\n";
    lagrange::testing::MemorySource in(input, first.size());
    lagrange::testing::FullDiskSink out;
    lagrange::testing::StringSink err;
    // On one thread, whose reads wait for the writes before them.
    const std::vector<std::string_view> args{"--jobs=1", "0"};
    EXPECT_EQ(lagrange::machine::tool(args, in, out, err), 1);
    EXPECT_EQ(err.text,
              "lagrange-run: write error: No space left on device\n"
              "lagrange-run: line 8: stack underflow: SWP needs 2 values, the stack holds 1\n");
}

} // namespace
