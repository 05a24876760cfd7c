// The layouts of lagrange-run's output other than the values line: the
// trace of every line a program runs, and the table of X and value rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/output.hpp"
#include "machine/faults.hpp"
#include "machine/framing.hpp"
#include "machine/layouts.hpp"
#include "machine/lines.hpp"
#include "machine/rational_domain.hpp"
#include "support/files.hpp"
#include "support/harness.hpp"
#include "support/memory_ends.hpp"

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

// The blocks of a program's trace, one per X, without the values line that
// ends the last: the output up to the first empty line.
std::vector<std::string> blocks_of(const std::string& trace)
{
    const std::size_t end = trace.find("\n\n");
    const std::string program = end == std::string::npos ? trace : trace.substr(0, end + 1);
    std::vector<std::string> blocks;
    for (std::size_t at = 0; at < program.size();) {
        const std::size_t next = std::min(program.find("\nX = ", at), program.size());
        blocks.push_back(program.substr(at, next + 1 - at));
        at = next + 1;
    }
    if (!blocks.empty()) {
        std::string& last = blocks.back();
        last.erase(last.rfind('\n', last.size() - 2) + 1); // the values line
    }
    return blocks;
}

// Every X runs by one path: at two equal X, a fault at that X followed by
// each fault of the whole program shows the same block twice, in every
// domain. The first X once showed END's line after its fault, the others
// did not.
TEST(Trace, EqualXShowEqualBlocksAfterTheirOwnFault)
{
    // X / (X - 5): a division by zero at X = 5, for both X.
    const std::string fault_at_x = "DUP\nNUM 5\nSUB\nDIV\n";
    struct Row {
        const char* what;
        std::string rest;
        std::string shown; // the block's last line
    };
    const Row rows[] = {
        {"END that leaves two values", "DUP\nEND\n\n",
         "6 error: END leaves 2 values on the stack, not one\n"},
        {"an underflow", "POP\nPOP\nEND\n\n",
         "6 error: stack underflow: POP needs 1 value, the stack holds 0\n"},
        {"an unknown instruction", "FOO\nEND\n\n", "5 error: unknown instruction 'FOO'\n"},
        {"a NUM past int64", "NUM 99999999999999999999\nADD\nEND\n\n",
         "5 error: number out of the domain's range in 'NUM 99999999999999999999'\n"},
        {"a line after END", "END\nPOP\nEND\n\n",
         "6 error: expected an empty line after END, found POP\n"},
        {"the input that ends inside the program", "DUP\n",
         "5 error: the input ends inside a program\n"},
    };
    for (const std::string_view domain : {"--domain=int64", "--domain=integer", "--domain=mod:7"}) {
        for (const Row& row : rows) {
            const auto ran = run_programs(fault_at_x + row.rest, {domain, "--trace", "5", "5"});
            const std::string what = std::string(domain) + ", " + row.what;
            EXPECT_EQ(ran.status, 1) << what;
            const std::vector<std::string> blocks = blocks_of(ran.out);
            ASSERT_EQ(blocks.size(), 2U) << what << "\n" << ran.out;
            EXPECT_EQ(blocks[0], blocks[1]) << what;
            EXPECT_NE(blocks[0].find("4 error: DIV by zero at X = 5\n5 "), std::string::npos)
                << what << "\n"
                << blocks[0];
            if (row.rest.starts_with("NUM") && domain != "--domain=int64")
                continue; // the other domains hold the operand
            EXPECT_TRUE(blocks[0].ends_with(row.shown)) << what << "\n" << blocks[0];
        }
    }
}

// A layout that keeps what the driver hands it: the X whose run each
// fault came in, with the fault's own X and line.
class FaultsSeen {
public:
    using Value = lagrange::machine::RationalDomain::Value;
    static constexpr bool kShowsRuns = true;

    struct Seen {
        std::size_t run; // the X being run
        std::size_t x;   // the fault's
        long line;
        bool operator==(const Seen&) const = default;
    };

    FaultsSeen(std::span<const Value> /*xs*/, std::span<const std::string_view> /*names*/) {}
    void put_x(lagrange::Output& /*out*/, std::size_t k) { run_ = k; }
    void put_step(lagrange::Output& /*out*/, const lagrange::machine::Step<Value>& /*step*/) {}
    void put_fault(lagrange::Output& /*out*/, const lagrange::machine::Fault& fault)
    {
        seen.push_back({run_, fault.x, fault.line});
    }
    void put_end(lagrange::Output& /*out*/,
                 std::span<const lagrange::machine::Result<Value>> /*results*/) const
    {
    }
    void wrote() {}

    std::vector<Seen> seen;

private:
    std::size_t run_ = 0;
};

// A fault at an X reaches the layout with that X's number, whichever X
// runs; one of the whole program, with none. A further X's once came as X
// number 0, the one of the machine that ran it.
TEST(Trace, AFaultReachesTheLayoutWithItsXsNumber)
{
    using lagrange::machine::kEveryX;
    using lagrange::machine::RationalDomain;
    // 1 / (X - 1), then a line that is no instruction.
    const std::string program = "NUM 1\nSUB\nNUM 1\nSWP\nDIV\nFOO\n\n";
    const std::vector<std::string_view> names{"3", "1", "2", "1"};
    std::vector<RationalDomain::Value> xs;
    xs.reserve(names.size());
    for (const std::string_view name : names)
        xs.push_back(std::move(*RationalDomain::parse(name)));
    RationalDomain domain;
    lagrange::testing::MemorySource in(program);
    lagrange::testing::StringSink out;
    lagrange::testing::StringSink err;
    lagrange::Output output(out);
    lagrange::machine::LineReader lines(in, [&output] { output.flush(); });
    lagrange::machine::FaultLog log(err);
    FaultsSeen layout(xs, names);
    lagrange::machine::Framing<RationalDomain, FaultsSeen> framing(domain, xs, names, output, log,
                                                                   layout);
    framing.run(lines);
    const std::vector<FaultsSeen::Seen> expected = {
        {0, kEveryX, 6}, {1, 1, 5}, {1, kEveryX, 6}, {2, kEveryX, 6}, {3, 3, 5}, {3, kEveryX, 6},
    };
    EXPECT_EQ(layout.seen, expected);
    EXPECT_EQ(err.text, "lagrange-run: line 6: unknown instruction 'FOO'\n"
                        "lagrange-run: line 5: DIV by zero at X = 1\n"
                        "lagrange-run: line 5: DIV by zero at X = 1\n");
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
