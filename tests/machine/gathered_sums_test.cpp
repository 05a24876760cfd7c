// Sums the rational domain gathers rather than adds at once
// (machine/gathered_sum.hpp) give what the chain of steps gives, byte for
// byte: the machine is run with the domain gathering from one limb on,
// from its own threshold, and never, and each of the first two must write
// what the last does, values, faults and traces alike.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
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
#include "machine/trace.hpp"
#include "support/cases.hpp"
#include "support/harness.hpp"
#include "support/memory_ends.hpp"

namespace {

using lagrange::machine::RationalDomain;
using lagrange::testing::Case;

constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();
constexpr std::int64_t kFullReach = std::int64_t{1} << 31;

struct Ran {
    std::string out;
    std::string err;
};

// The machine on `programs` at each of `xs` in the rational domain, with
// the domain gathering sums from `from` limbs on.
template <class Layout = lagrange::machine::ValuesLayout<RationalDomain>>
Ran run_gathering(const std::string& programs, const std::vector<std::string>& xs, std::size_t from)
{
    RationalDomain domain;
    domain.gather_from(from);
    std::vector<RationalDomain::Value> values;
    std::vector<std::string_view> names;
    for (const std::string& x : xs) {
        values.push_back(std::move(*RationalDomain::parse(x)));
        names.push_back(x);
    }
    lagrange::testing::MemorySource in(programs);
    lagrange::testing::StringSink out;
    lagrange::testing::StringSink err;
    lagrange::Output output(out);
    lagrange::machine::LineReader lines(in, [&output] { output.flush(); });
    lagrange::machine::FaultLog log(err);
    Layout layout(values, names);
    lagrange::machine::Framing<RationalDomain, Layout> framing(domain, values, names, output, log,
                                                               layout);
    framing.run(lines);
    output.flush();
    return {out.text, err.text};
}

// The run gathering from one limb and from the domain's own threshold
// both write what the run that never gathers does.
template <class Layout = lagrange::machine::ValuesLayout<RationalDomain>>
void expect_as_the_chain(const std::string& programs, const std::vector<std::string>& xs,
                         const std::string& what)
{
    const Ran chain = run_gathering<Layout>(programs, xs, kNever);
    for (const std::size_t from : {std::size_t{1}, RationalDomain::kGatherFrom}) {
        const Ran gathered = run_gathering<Layout>(programs, xs, from);
        EXPECT_EQ(gathered.out, chain.out) << what << ", gathering from " << from << " limbs";
        EXPECT_EQ(gathered.err, chain.err) << what << ", gathering from " << from << " limbs";
    }
}

std::string program_of(const Case& points)
{
    const auto made = lagrange::testing::run_tool(lagrange::testing::case_text(points) + "0\n");
    EXPECT_EQ(made.status, 0) << made.err;
    return made.out;
}

// lagrange's programs of random cases from a handful of points, whose sums
// stay under the threshold, to hundreds, whose counter of partial sums
// splits at every size on the way: at integer and fractional X, each
// against the chain, and the smaller ones against Neville's scheme too.
TEST(GatheredSums, WideProgramsGiveTheChainsValues)
{
    std::mt19937_64 random(26);
    const std::vector<std::string> xs = {"7", "-1/3", "123456789/1000"};
    for (const std::size_t n : {3, 9, 17, 33, 64, 101, 160}) {
        const Case points = lagrange::testing::random_points(random, n, kFullReach, kFullReach);
        const std::string program = program_of(points);
        expect_as_the_chain(program, xs, std::to_string(n) + " points");
        if (n > 64)
            continue; // Neville's scheme costs some n^4 there
        std::string expected;
        for (const std::string& x : xs) {
            mpq_class X(x);
            X.canonicalize();
            if (!expected.empty())
                expected += ' ';
            expected += lagrange::testing::neville(points, X).get_str();
        }
        EXPECT_EQ(run_gathering(program, xs, 1).out, expected + '\n') << n << " points";
    }
}

// A NUM of many digits, each different so that no two terms are alike.
std::string wide_num(int seed, bool negative = false)
{
    std::string digits = std::to_string(seed) + std::string(60, '0');
    for (std::size_t i = 1; i < digits.size(); i += 7)
        digits[i] = static_cast<char>('1' + (seed + i) % 9);
    return "NUM " + std::string(negative ? "-" : "") + digits + "\n";
}

// A wide fraction: p/q of some 200 bits each.
std::string wide_fraction(int seed)
{
    return wide_num(seed) + wide_num(seed + 50) + "DIV\n";
}

// `terms` wide fractions summed from the top, as lagrange's programs end:
// a sum that gathers, left on the top of the stack.
std::string gathered(int terms, int seed = 1)
{
    std::string text;
    for (int i = 0; i < terms; ++i)
        text += wide_fraction(seed + i);
    for (int i = 1; i < terms; ++i)
        text += "ADD\n";
    return text;
}

// Each other step reads a gathered sum, which must settle first: as
// either operand, in GMP and back in words, before a DIV checks its divisor
// for zero, when it is copied, printed, dropped or traced.
TEST(GatheredSums, EveryStepThatReadsASumSeesItsValue)
{
    // A sum of 0, gathered, as a divisor, at its own line.
    const std::string zero = wide_fraction(3) + wide_num(7) + "ADD\n" + wide_fraction(3) + "SUB\n" +
                             wide_num(7) + "SUB\n"; // (f + n) - f - n
    const struct {
        const char* name;
        std::string program;
    } rows[] = {
        {"printed at END", "POP\n" + gathered(5) + "END\n\n"},
        {"negated", "POP\n" + gathered(6) + "INV\nEND\n\n"},
        {"copied by DUP, then multiplied by itself", "POP\n" + gathered(4) + "DUP\nMUL\nEND\n\n"},
        {"a word times a sum", "POP\nNUM 3\n" + gathered(4) + "MUL\nEND\n\n"},
        {"a sum times a word", gathered(4) + "MUL\nEND\n\n"},
        {"a word over a sum", "POP\nNUM -3\n" + gathered(5) + "DIV\nEND\n\n"},
        {"a sum over a word", gathered(5) + "SWP\nDIV\nEND\n\n"},
        {"a sum over a sum", "POP\n" + gathered(3) + gathered(4, 9) + "DIV\nEND\n\n"},
        {"a sum times a sum", "POP\n" + gathered(3) + gathered(2, 9) + "MUL\nEND\n\n"},
        {"a sum less a sum", "POP\n" + gathered(3) + gathered(2, 9) + "SUB\nEND\n\n"},
        {"a word less a sum", "POP\nNUM 5\n" + gathered(3) + "SUB\nEND\n\n"},
        {"a sum less a word", gathered(3) + "SUB\nEND\n\n"},
        {"a sum less a fraction", "POP\n" + gathered(3) + wide_fraction(40) + "SUB\nEND\n\n"},
        {"a fraction less a sum", "POP\n" + wide_fraction(40) + gathered(3) + "SUB\nEND\n\n"},
        {"a sum plus a word", gathered(3) + "ADD\nEND\n\n"},
        {"swapped and dropped", gathered(3) + "SWP\nPOP\nEND\n\n"},
        {"dropped, the slot used again", gathered(3) + "POP\nNUM 4\nADD\nEND\n\n"},
        {"a sum of 0 as a divisor", "POP\nNUM 1\n" + zero + "DIV\nEND\n\n"},
        {"a sum of 0 printed", "POP\n" + zero + "END\n\n"},
        {"a sum of 0 times a word", "POP\n" + zero + "NUM 5\nMUL\nEND\n\n"},
        {"a sum that comes back to words",
         "POP\n" + wide_fraction(2) + "INV\n" + wide_fraction(2) + "NUM 1\nADD\nADD\nEND\n\n"},
        {"a sum left below a fault", gathered(3) + "ADD\nADD\nEND\n\n" + gathered(2) + "END\n\n"},
    };
    const std::vector<std::string> xs = {"2", "0", "-5/3"};
    for (const auto& row : rows) {
        expect_as_the_chain(row.program, xs, row.name);
        expect_as_the_chain<lagrange::machine::Trace<RationalDomain>>(row.program, xs, row.name);
    }
    // Faults the chain itself reports, so that the rows above compare them.
    const Ran divided = run_gathering("POP\nNUM 1\n" + zero + "DIV\nEND\n\n", xs, 1);
    EXPECT_NE(divided.err.find("DIV by zero at X = 2"), std::string::npos) << divided.err;
    EXPECT_EQ(divided.out, "error error error\n");
    EXPECT_EQ(run_gathering("POP\n" + zero + "END\n\n", xs, 1).out, "0 0 0\n");
}

} // namespace
