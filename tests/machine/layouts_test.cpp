// The layouts of lagrange-run's output other than the values line: the
// trace of every line a program runs, and the table of X and value rows.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/harness.hpp"

namespace {

using lagrange::testing::fixture;
using lagrange::testing::run_programs;

struct Case {
    const char* what;
    std::string input;
    std::vector<std::string_view> args;
    std::string out;
    std::string err; // whole lines, as written
    int status;
};

// Each case whole, and again with the input served a byte at a time, so
// that every line reaches the machine through the general decoder as well
// as in place.
void check(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        for (const std::size_t chunk : {std::size_t{1} << 20, std::size_t{1}}) {
            const auto ran = run_programs(c.input, c.args, chunk);
            EXPECT_EQ(ran.out, c.out) << c.what << ", chunk " << chunk;
            EXPECT_EQ(ran.err, c.err) << c.what << ", chunk " << chunk;
            EXPECT_EQ(ran.status, c.status) << c.what << ", chunk " << chunk;
        }
    }
}

TEST(Trace, ShowsTheStackAfterEveryLineOfTheTwoPointProgram)
{
    const std::string program = fixture("trace_two_points.in");
    const std::string trace = fixture("trace_two_points.out");
    ASSERT_FALSE(program.empty());
    ASSERT_FALSE(trace.empty());
    check(
        {{"the program for (1, 3) and (2, 5) at X = 4", program, {"--trace", "4"}, trace, "", 0}});
}

TEST(Trace, ShowsEachXInTurnAndEveryDomain)
{
    // X * 7 / X - 12345678901234567890123: DIV truncates in the integer
    // domain, and a wide literal is shown as written.
    const std::string wide = "NUM 7\nSWP\nDIV\nNUM 12345678901234567890123\nINV\nADD\nEND\n\n";
    check({
        {"rational, two X",
         "DUP\nMUL\nNUM -1\nADD\nEND\n\n",
         {"--trace", "3", "-1/2"},
         "X = 3\n1 DUP | 3 3\n2 MUL | 9\n3 NUM -1 | 9 -1\n4 ADD | 8\n5 END | 8\n"
         "X = -1/2\n1 DUP | -1/2 -1/2\n2 MUL | 1/4\n3 NUM -1 | 1/4 -1\n4 ADD | -3/4\n"
         "5 END | -3/4\n"
         "8 -3/4\n",
         "",
         0},
        {"integer",
         wide,
         {"--domain=integer", "--trace", "2"},
         "X = 2\n1 NUM 7 | 2 7\n2 SWP | 7 2\n3 DIV | 3\n"
         "4 NUM 12345678901234567890123 | 3 12345678901234567890123\n"
         "5 INV | 3 -12345678901234567890123\n6 ADD | -12345678901234567890120\n"
         "7 END | -12345678901234567890120\n"
         "-12345678901234567890120\n",
         "",
         0},
        {"float, where dividing by zero is no fault",
         wide,
         {"--trace", "--domain=float", "2", "0"},
         "X = 2\n1 NUM 7 | 2 7\n2 SWP | 7 2\n3 DIV | 3.5\n"
         "4 NUM 12345678901234567890123 | 3.5 1.2345678901234568e+22\n"
         "5 INV | 3.5 -1.2345678901234568e+22\n6 ADD | -1.2345678901234568e+22\n"
         "7 END | -1.2345678901234568e+22\n"
         "X = 0\n1 NUM 7 | 0 7\n2 SWP | 7 0\n3 DIV | inf\n"
         "4 NUM 12345678901234567890123 | inf 1.2345678901234568e+22\n"
         "5 INV | inf -1.2345678901234568e+22\n6 ADD | inf\n7 END | inf\n"
         "-1.2345678901234568e+22 inf\n",
         "",
         0},
        {"an empty stack, and an empty line between programs",
         "POP\nEND\n\nEND\n\n",
         {"--trace", "5"},
         "X = 5\n1 POP |\n2 END |\nnone\n\nX = 5\n4 END | 5\n5\n",
         "",
         0},
    });
}

TEST(Trace, ShowsFaultsWhereTheyHappen)
{
    check({
        {"a division by zero at one X: its later lines show error, the other X goes on",
         "DUP\nNUM 1\nSUB\nDIV\nNUM 2\nMUL\nEND\n\n",
         {"--trace", "3", "1"},
         "X = 3\n1 DUP | 3 3\n2 NUM 1 | 3 3 1\n3 SUB | 3 2\n4 DIV | 3/2\n5 NUM 2 | 3/2 2\n"
         "6 MUL | 3\n7 END | 3\n"
         "X = 1\n1 DUP | 1 1\n2 NUM 1 | 1 1 1\n3 SUB | 1 0\n"
         "4 error: DIV by zero at X = 1\n5 NUM 2 | error\n6 MUL | error\n7 END | error\n"
         "3 error\n",
         "lagrange-run: line 4: DIV by zero at X = 1\n",
         1},
        {"an underflow in the middle skips the rest at every X; the next program is traced",
         "NUM 2\nADD\nPOP\nPOP\nNUM 5\nEND\n\nNUM 1\nADD\nEND\n\n",
         {"--trace", "1", "2"},
         "X = 1\n1 NUM 2 | 1 2\n2 ADD | 3\n3 POP |\n"
         "4 error: stack underflow: POP needs 1 value, the stack holds 0\n"
         "X = 2\n1 NUM 2 | 2 2\n2 ADD | 4\n3 POP |\n"
         "4 error: stack underflow: POP needs 1 value, the stack holds 0\n"
         "error error\n"
         "\n"
         "X = 1\n8 NUM 1 | 1 1\n9 ADD | 2\n10 END | 2\n"
         "X = 2\n8 NUM 1 | 2 1\n9 ADD | 3\n10 END | 3\n"
         "2 3\n",
         "lagrange-run: line 4: stack underflow: POP needs 1 value, the stack holds 0\n",
         1},
        {"a line that is no instruction",
         "DUP\nDUPE\nADD\nEND\n\n",
         {"--trace", "1"},
         "X = 1\n1 DUP | 1 1\n2 error: unknown instruction 'DUPE'\nerror\n",
         "lagrange-run: line 2: unknown instruction 'DUPE'\n",
         1},
        {"END that leaves two values, shown in its place at each X",
         "DUP\nEND\n\n",
         {"--trace", "1", "2"},
         "X = 1\n1 DUP | 1 1\n2 error: END leaves 2 values on the stack, not one\n"
         "X = 2\n1 DUP | 2 2\n2 error: END leaves 2 values on the stack, not one\nerror error\n",
         "lagrange-run: line 2: END leaves 2 values on the stack, not one\n",
         1},
        {"a line after END that begins the next program, shown at each X",
         "END\nNUM 1\nADD\nEND\n\n",
         {"--trace", "1", "2"},
         "X = 1\n1 END | 1\n2 error: expected an empty line after END, found NUM\n"
         "X = 2\n1 END | 2\n2 error: expected an empty line after END, found NUM\n"
         "error error\n\n"
         "X = 1\n2 NUM 1 | 1 1\n3 ADD | 2\n4 END | 2\n"
         "X = 2\n2 NUM 1 | 2 1\n3 ADD | 3\n4 END | 3\n2 3\n",
         "lagrange-run: line 2: expected an empty line after END, found NUM\n",
         1},
        {"the input that ends inside a program, after its last line at each X",
         "DUP\n",
         {"--trace", "1", "2"},
         "X = 1\n1 DUP | 1 1\n1 error: the input ends inside a program\n"
         "X = 2\n1 DUP | 2 2\n1 error: the input ends inside a program\nerror error\n",
         "lagrange-run: line 1: the input ends inside a program\n",
         1},
        {"an empty line where a program begins",
         "\nEND\n\n",
         {"--trace", "1", "2"},
         "X = 1\n1 error: an empty line where an instruction belongs\n"
         "X = 2\n1 error: an empty line where an instruction belongs\n"
         "error error\n\n"
         "X = 1\n2 END | 1\nX = 2\n2 END | 2\n1 2\n",
         "lagrange-run: line 1: an empty line where an instruction belongs\n",
         1},
    });
}

TEST(Table, WritesOneRowPerXAndAnEmptyLineBetweenPrograms)
{
    // X + 1; 1 / (X - 1), which divides by zero at X = 1; an underflow;
    // the empty stack of a negative count.
    const std::string programs = "NUM 1\nADD\nEND\n\n"
                                 "NUM 1\nSUB\nNUM 1\nSWP\nDIV\nEND\n\n"
                                 "ADD\nEND\n\n"
                                 "POP\nEND\n\n";
    check({
        {"rational, with X as the domain holds it",
         programs,
         {"--table", "1", "0.5", "-3/6"},
         "1 2\n1/2 3/2\n-1/2 1/2\n\n"
         "1 error\n1/2 -2\n-1/2 -2/3\n\n"
         "1 error\n1/2 error\n-1/2 error\n\n"
         "1 none\n1/2 none\n-1/2 none\n",
         "lagrange-run: line 9: DIV by zero at X = 1\n"
         "lagrange-run: line 12: stack underflow: ADD needs 2 values, the stack holds 1\n",
         1},
        {"integer",
         programs,
         {"--domain=integer", "--table", "1e1", "1"},
         "10 11\n1 2\n\n10 0\n1 error\n\n10 error\n1 error\n\n10 none\n1 none\n",
         "lagrange-run: line 9: DIV by zero at X = 1\n"
         "lagrange-run: line 12: stack underflow: ADD needs 2 values, the stack holds 1\n",
         1},
        {"float, where X reads as plotting tools read it",
         "NUM 1\nADD\nEND\n\nNUM 1\nSUB\nNUM 1\nSWP\nDIV\nEND\n\n",
         {"--table", "--domain=float", "1/3", "1"},
         "0.3333333333333333 1.3333333333333333\n1 2\n\n0.3333333333333333 -1.4999999999999998\n1 "
         "inf\n",
         "",
         0},
    });
}

TEST(Layouts, TableAndTraceGoOneAtATime)
{
    const std::string program = "NUM 1\nADD\nEND\n\n";
    const std::string both = "lagrange-run: --table and --trace cannot be given together\n"
                             "Try 'lagrange-run --help' for more information.\n";
    check({
        {"trace, then table", program, {"--trace", "2", "--table"}, "", both, 2},
        {"table, then trace", program, {"--table", "--trace", "2"}, "", both, 2},
        {"table alone", program, {"--table", "2"}, "2 3\n", "", 0},
        {"trace alone",
         program,
         {"--trace", "2"},
         "X = 2\n1 NUM 1 | 2 1\n2 ADD | 3\n3 END | 3\n3\n",
         "",
         0},
        {"neither", program, {"2", "5"}, "3 6\n", "", 0},
    });
}

} // namespace
