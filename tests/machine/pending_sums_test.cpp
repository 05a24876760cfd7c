// A pending sum of the rational domain (machine/gathered_sum.hpp), as the
// tool runs it whole: whatever the threshold it gathers from, it writes the
// bytes the chain of steps writes, and its memory follows its value, not
// the number of terms a program adds and takes away.
#include <gtest/gtest.h>

#include <gmpxx.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/rational_domain.hpp"
#include "machine/tool.hpp"
#include "support/gmp_requests.hpp"
#include "support/harness.hpp"

namespace {

using lagrange::machine::RationalDomain;
using lagrange::testing::Result;
using lagrange::testing::run_programs;

// The tool on `programs`, gathering sums from `from` limbs on, SIZE_MAX
// for never.
Result run_gathering(std::size_t from, const std::string& programs,
                     const std::vector<std::string_view>& args)
{
    lagrange::testing::MemorySource in(programs);
    lagrange::testing::StringSink out;
    lagrange::testing::StringSink err;
    const int status = lagrange::machine::tool(args, in, out, err, {from, std::nullopt});
    return {status, std::move(out.text), std::move(err.text)};
}

// 3^700, some 18 limbs: a denominator that many fractions share, whole or
// in part, past the usual threshold.
std::string shared_denominator()
{
    mpz_class d;
    mpz_ui_pow_ui(d.get_mpz_t(), 3, 700);
    return d.get_str();
}

// A number of `digits` random digits, which shares no large factor with
// another such, as a rule.
std::string random_digits(std::mt19937_64& random, std::size_t digits)
{
    std::uniform_int_distribution<int> digit(0, 9);
    std::string text(1, static_cast<char>('1' + digit(random) % 9));
    while (text.size() < digits)
        text += static_cast<char>('0' + digit(random));
    return text;
}

// The lines that push a fraction of one of the kinds a sum meets: over the
// shared denominator, over it times a small factor, or over a denominator
// of its own; with a small numerator or a wide one.
std::string random_fraction(std::mt19937_64& random, const std::string& shared)
{
    std::uniform_int_distribution<int> pick(0, 5);
    const int numerator = pick(random);
    std::string num =
        numerator == 5 ? random_digits(random, 300) : std::to_string(numerator * 7 - 17);
    std::string lines = "NUM " + num + "\n";
    switch (pick(random)) {
    case 0:
    case 1:
        return lines + "NUM " + shared + "\nDIV\n";
    case 2:
    case 3:
        return lines + "NUM " + shared + "\nDIV\nNUM " + std::to_string(pick(random) + 2) +
               "\nDIV\n";
    default:
        return lines + "NUM " + random_digits(random, 340) + "\nDIV\n";
    }
}

// A program of `steps` random steps, each a fraction pushed or one of ADD,
// SUB, INV, DUP, SWP, MUL and DIV, the sums most often, and never one the
// stack is too shallow for.
std::string random_program(std::mt19937_64& random, const std::string& shared, int steps)
{
    struct Step {
        const char* line;
        int operands;
    };
    static constexpr Step kSteps[] = {{"ADD", 2}, {"SUB", 2}, {"ADD", 2}, {"SUB", 2}, {"INV", 1},
                                      {"DUP", 1}, {"SWP", 2}, {"MUL", 2}, {"DIV", 2}};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kSteps) * 2 - 1);
    std::string program;
    int depth = 1; // X
    for (int i = 0; i < steps; ++i) {
        const std::size_t chosen = pick(random);
        if (chosen < std::size(kSteps) && depth >= kSteps[chosen].operands) {
            const Step& step = kSteps[chosen];
            program += std::string(step.line) + "\n";
            depth += step.line == std::string_view("DUP") ? 1 : 1 - step.operands;
        } else if (depth >= 6) {
            program += "ADD\n";
            --depth;
        } else {
            program += random_fraction(random, shared);
            ++depth;
        }
    }
    return program + "END\n\n";
}

// Random programs whose fractions share denominators, whole or in part, and
// do not: gathering from one limb on and from the usual threshold, the
// tool writes the very bytes it writes when it never gathers, in each
// layout, faults and all (a sum of 0 as a divisor among them).
TEST(PendingSums, AnyThresholdWritesTheChainsBytes)
{
    std::mt19937_64 random(30);
    const std::string shared = shared_denominator();
    std::string programs;
    for (int i = 0; i < 40; ++i)
        programs += random_program(random, shared, 36);
    const std::vector<std::vector<std::string_view>> layouts = {
        {"7", "-1/3"}, {"--table", "7", "-1/3"}, {"--trace", "7", "-1/3"}};
    for (const auto& args : layouts) {
        const Result chain = run_gathering(std::numeric_limits<std::size_t>::max(), programs, args);
        ASSERT_FALSE(chain.out.empty()) << args.front();
        for (const std::size_t from : {std::size_t{1}, RationalDomain::kGatherFrom}) {
            const Result gathered = run_gathering(from, programs, args);
            const std::string what =
                std::string(args.front()) + ", gathering from " + std::to_string(from);
            EXPECT_EQ(gathered.status, chain.status) << what;
            EXPECT_EQ(gathered.out, chain.out) << what;
            EXPECT_EQ(gathered.err, chain.err) << what;
        }
    }
}

// 1 / p^4096, some 100 to 180 limbs, made by squaring as programs do.
std::string reciprocal_power(int p)
{
    std::string lines = "NUM 1\nNUM " + std::to_string(p) + "\nDIV\n";
    for (int i = 0; i < 12; ++i)
        lines += "DUP\nMUL\n";
    return lines;
}

// X, then `steps` steps that each add or take away a term, the sum never
// read until END.
std::string program_of(int steps, const std::function<std::string(int)>& step)
{
    std::string program;
    for (int i = 0; i < steps; ++i)
        program += step(i);
    return program + "END\n\n";
}

// The `i`th term added, then the one before it taken away, so that the
// value stays X and two terms: 1 / (3^4096 q) for a q of its own, past
// the small ratios a merge looks for, so that only reducing the sum keeps
// it in step.
std::string added_then_taken_away(int i)
{
    const auto term = [](int k) {
        return reciprocal_power(3) + "NUM " +
               std::to_string((std::int64_t{1} << 40) + 2 * std::int64_t{k} + 1) + "\nDIV\n";
    };
    if (i == 0)
        return term(0) + "ADD\n";
    return i % 2 == 1 ? term((i + 1) / 2) + "ADD\n" : term(i / 2 - 1) + "SUB\n";
}

// Terms added and taken away in turn, `term` giving the `i`th.
std::function<std::string(int)> in_turn(std::function<std::string(int)> term)
{
    return [term = std::move(term)](int i) { return term(i) + (i % 2 == 0 ? "ADD\n" : "SUB\n"); };
}

std::size_t peak_bytes(const std::string& program)
{
    const lagrange::testing::GmpRequests requests;
    const Result ran = run_programs(program, {"5"});
    EXPECT_EQ(ran.status, 0) << ran.err;
    return requests.peak();
}

// A long run of sums whose value stays small takes no more of GMP's
// memory at 480 steps than at 48, whether its terms share one denominator,
// have denominators in small ratios, unrelated ones in turn, or each its
// own: a sum that multiplied its denominators took some ten times as much.
TEST(PendingSums, ALongRunOfSumsStaysBounded)
{
    const struct {
        const char* name;
        std::function<std::string(int)> step;
    } rows[] = {
        {"one denominator", in_turn([](int) { return reciprocal_power(3); })},
        {"denominators in small ratios", in_turn([](int i) {
             return reciprocal_power(3) + "NUM " + std::to_string(i % 3 + 1) + "\nDIV\n";
         })},
        {"three unrelated denominators in turn",
         in_turn([](int i) { return reciprocal_power(i % 3 * 2 + 3); })},
        {"each term taken away a step after it is added", added_then_taken_away},
    };
    for (const auto& row : rows) {
        const std::size_t shorter = peak_bytes(program_of(48, row.step));
        const std::size_t longer = peak_bytes(program_of(480, row.step));
        EXPECT_LT(longer, 2 * shorter) << row.name << ": " << shorter << " bytes at 48 steps";
    }
}

} // namespace
