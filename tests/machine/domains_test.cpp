// Each domain's arithmetic and printing, from small tables of programs, and
// the exact domains against GMP on random programs whose values cross the
// edges of 64-bit words in both directions.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "machine/decoder.hpp"
#include "machine/float_domain.hpp"
#include "support/domain_cases.hpp"
#include "support/harness.hpp"

namespace {

using lagrange::testing::run_programs;

using Case = lagrange::testing::DomainCase;
using lagrange::testing::program;

void check(const std::vector<Case>& cases, std::string_view domain)
{
    lagrange::testing::check_cases(cases, domain);
}

const std::string kHugeOne = "1" + std::string(400, '0'); // 10^400

TEST(RationalDomain, PrintsLowestTermsWithTheSignOnTheNumerator)
{
    check(
        {
            {"NUM 3\nADD", {"4"}, "7"},
            {"NUM 3\nDIV", {"1"}, "1/3"},
            {"NUM 6\nINV\nDIV", {"4"}, "-2/3"},
            {"NUM 2\nMUL", {"1/4"}, "1/2"},
            {"NUM 1\nADD", {"-1/3"}, "2/3"},
            {"NUM 1\nSWP\nDIV\nNUM 1\nSWP\nDIV", {"-7/5"}, "-7/5"},
            {"DUP\nSUB", {"5/7"}, "0"},
            {"NUM 0\nMUL", {"-5/7"}, "0"},
            {"NUM 1\nNUM 6\nDIV\nADD", {"1/3"}, "1/2"},
            {"NUM 1\nNUM 6\nDIV\nSUB", {"1/6"}, "0"},
            {"", {"6/4"}, "3/2"},
            {"", {"-0/5"}, "0"},
            {"", {"00012"}, "12"},
            {"NUM 2\nMUL", {"1", "-1/2", "3"}, "2 -1 6"},
            {"POP", {"1", "2"}, "none none"},
            {"POP\nNUM -0", {"1"}, "0"},
        },
        "rational");
}

TEST(RationalDomain, LeavesAndReentersTheWordsExactly)
{
    check(
        {
            {"POP\nNUM 9223372036854775807\nNUM 1\nADD", {"0"}, "9223372036854775808"},
            {"POP\nNUM 9223372036854775808\nINV", {"0"}, "-9223372036854775808"},
            {"POP\nNUM -9223372036854775808\nINV", {"0"}, "9223372036854775808"},
            {"POP\nNUM 1\nNUM 18446744073709551615\nDIV", {"0"}, "1/18446744073709551615"},
            {"POP\nNUM 1\nNUM 18446744073709551616\nDIV", {"0"}, "1/18446744073709551616"},
            {"POP\nNUM -1\nNUM 9223372036854775808\nDIV", {"0"}, "-1/9223372036854775808"},
            {"NUM 3037000500\nDUP\nMUL\nSWP\nNUM 3037000500\nDUP\nMUL\nSUB\nADD", {"2"}, "2"},
            {"POP\nNUM " + kHugeOne + "\nNUM " + kHugeOne + "\nDIV", {"0"}, "1"},
            {"NUM " + kHugeOne + "\nDIV", {"3"}, "3/" + kHugeOne},
            {"NUM 4294967296\nDIV\nNUM 4294967297\nDIV\nNUM 1\nNUM 4294967296\nDIV\nSWP\nSUB",
             {"1"},
             "1/4294967297"},
        },
        "rational");
}

TEST(IntegerDomain, DivisionTruncatesTowardZero)
{
    check(
        {
            {"NUM 2\nDIV", {"7"}, "3"},
            {"NUM 2\nDIV", {"-7"}, "-3"},
            {"NUM 2\nINV\nDIV", {"7"}, "-3"},
            {"NUM 2\nINV\nDIV", {"-7"}, "3"},
            {"NUM 3\nDIV", {"2", "-2", "3"}, "0 0 1"},
            {"NUM 1\nINV\nDIV", {"-9223372036854775808"}, "9223372036854775808"},
            {"DUP\nMUL\nDUP\nMUL", {"100000"}, "100000000000000000000"},
            {"DUP\nMUL\nNUM 100000000000\nDIV", {"10000000000"}, "1000000000"},
            {"POP\nNUM 123456789012345678901234567890\nNUM 1000000000000000000000\nDIV",
             {"0"},
             "123456789"},
            {"POP\nNUM -123456789012345678901234567890\nNUM 1000000000000000000000\nDIV",
             {"0"},
             "-123456789"},
            {"INV", {"-9223372036854775808"}, "9223372036854775808"},
            {"POP", {"5"}, "none"},
        },
        "integer");
}

TEST(FloatDomain, PrintsTheShortestTextThatReadsBack)
{
    check(
        {
            {"NUM 10\nDIV", {"1"}, "0.1"},
            {"POP\nNUM 1\nNUM 10\nDIV\nNUM 2\nNUM 10\nDIV\nADD", {"0"}, "0.30000000000000004"},
            {"NUM 0\nDIV", {"1", "-1", "0"}, "inf -inf nan"},
            {"DUP\nSUB\nNUM 0\nSWP\nDIV", {"1"}, "nan"},
            {"INV", {"0"}, "-0"},
            {"POP\nNUM -0", {"1"}, "-0"},
            {"POP\nNUM " + kHugeOne, {"0"}, "inf"},
            {"POP\nNUM -" + kHugeOne, {"0"}, "-inf"},
            {"POP\nNUM 9007199254740993", {"0"}, "9007199254740992"},
            {"POP\nNUM 9007199254740995", {"0"}, "9007199254740996"},
            {"POP\nNUM 123456789012345678901234567890", {"0"}, "1.2345678901234568e+29"},
            {"",
             {"2.5", "1/3", "-1e-3", "1e300", "-3/2"},
             "2.5 0.3333333333333333 -0.001 1e+300 -1.5"},
            // Plain or scientific, whichever is shorter; plain on a tie.
            {"",
             {"0.0001", "0.001", "1e5", "123456", "-1.5e-5", "1e21"},
             "1e-04 0.001 1e+05 123456 -1.5e-05 1e+21"},
            {"DUP\nMUL", {"1e200"}, "inf"},
            {"NUM 3\nMUL\nNUM 1\nADD", {"7"}, "22"},
        },
        "float");
}

// The integers from `centre` - 8 to `centre` + 8, in decimal.
void add_around(std::vector<std::string>& to, std::uint64_t centre)
{
    for (std::uint64_t k = 0; k <= 16; ++k)
        to.push_back(std::to_string(centre - 8 + k));
}

// A NUM operand is the double nearest its value, ties to even, as
// from_chars reads its digits: around 2^53, past which doubles skip
// integers, on the ties there and around 2^63 and 2^64, and beyond a word.
TEST(FloatDomain, ALiteralIsTheNearestDouble)
{
    constexpr std::uint64_t k2to53 = std::uint64_t{1} << 53;
    constexpr std::uint64_t k2to63 = std::uint64_t{1} << 63;
    constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();
    std::vector<std::string> magnitudes = {
        std::to_string(k2to63 + 1024), // halfway between doubles, to the even one below
        std::to_string(k2to63 + 1025),
        std::to_string(k2to63 + 3072), // halfway, to the even one above
        std::to_string(kTop - 1023),   // halfway below 2^64, up to 2^64
        std::to_string(kTop - 1024),   "18446744073709551616",
        "18446744073709552640",        "18446744073709552641",
    };
    add_around(magnitudes, k2to53);
    add_around(magnitudes, k2to63);
    add_around(magnitudes, kTop - 8);
    for (const std::string& magnitude : magnitudes)
        for (const bool negative : {false, true}) {
            const std::string line = (negative ? "NUM -" : "NUM ") + magnitude;
            const auto decoded = lagrange::machine::decode_line(line);
            ASSERT_EQ(decoded.kind, lagrange::machine::Decoded::Kind::instruction) << line;
            lagrange::machine::FloatDomain domain;
            domain.load(decoded.instruction.literal);
            double loaded = 0;
            domain.push_literal(loaded);
            double nearest = 0;
            std::from_chars(magnitude.data(), magnitude.data() + magnitude.size(), nearest);
            EXPECT_EQ(loaded, negative ? -nearest : nearest) << line;
        }
}

// ---- Random programs against GMP -------------------------------------

// X as each domain reads it: exact in the rational domain, whole numbers
// only in the integer domain, and in the float domain rounded as a NUM
// operand with the same digits is, to an infinity or a zero out of range.
TEST(Domains, ReadEveryFormOfX)
{
    const std::string nine_digits_past_2_53 = "9007199254740993"; // 2^53 + 1
    check({{"", {"2.5"}, "5/2"},
           {"", {"-0.125"}, "-1/8"},
           {"", {"1e-3"}, "1/1000"},
           {"", {"2.5E2"}, "250"},
           {"", {".5"}, "1/2"},
           {"", {"5."}, "5"},
           {"", {"0.1e+1"}, "1"},
           {"", {"-0"}, "0"},
           {"", {"6/4", "-6/4"}, "3/2 -3/2"},
           {"", {"12e-1", "1e20"}, "6/5 100000000000000000000"}},
          "rational");
    check({{"", {"12"}, "12"}, {"", {"1e3"}, "1000"}, {"", {"6/3"}, "2"}, {"", {"-4.0"}, "-4"}},
          "integer");
    check({{"", {"1e400", "-1e400"}, "inf -inf"},
           {"", {"1e-400", "-1e-400"}, "0 -0"},
           {"", {"1e-320"}, "1e-320"},
           {"", {"2.5", "1/3"}, "2.5 0.3333333333333333"},
           {"", {kHugeOne}, "inf"},
           {"POP\nNUM " + kHugeOne, {"0"}, "inf"},
           {"", {nine_digits_past_2_53}, "9007199254740992"},
           {"POP\nNUM " + nine_digits_past_2_53, {"0"}, "9007199254740992"}},
          "float");
}

// Operands that put the words' edges in play.
std::string random_literal(std::mt19937_64& random)
{
    static const char* const kEdges[] = {
        "0",
        "1",
        "2",
        "3",
        "4294967295",
        "4294967296",
        "4294967297",
        "3037000499",
        "3037000500",
        "9223372036854775807",
        "9223372036854775808",
        "18446744073709551615",
        "18446744073709551616",
        "340282366920938463463374607431768211457",
    };
    std::string text;
    switch (random() % 3) {
    case 0:
        text = kEdges[random() % std::size(kEdges)];
        break;
    case 1:
        text = std::to_string(random() % 1000);
        break;
    default:
        text = std::to_string(random() >> (random() % 64));
        break;
    }
    return (text != "0" && random() % 2) ? "-" + text : text;
}

// Builds a program of `steps` instructions and, beside it, the values GMP
// gives. DIV never meets a zero divisor: a MUL takes its place.
template <class Number, class Divide>
std::string random_program(std::mt19937_64& random, const Number& x, int steps, Divide divide,
                           Number& result)
{
    std::vector<Number> stack{x};
    std::string text;
    for (int i = 0; i < steps; ++i) {
        const auto choice = random() % 8;
        if (stack.size() < 2 || choice < 2) {
            std::string literal = random_literal(random);
            text += "NUM " + literal + "\n";
            stack.emplace_back(literal);
            continue;
        }
        Number b = stack.back();
        stack.pop_back();
        Number& a = stack.back();
        switch (choice) {
        case 2:
            text += "ADD\n";
            a += b;
            break;
        case 3:
            text += "SUB\n";
            a -= b;
            break;
        case 4:
        case 5:
            if (b == 0) {
                text += "MUL\n";
                a *= b;
            } else {
                text += "DIV\n";
                a = divide(a, b);
            }
            break;
        case 6:
            text += "MUL\n";
            a *= b;
            break;
        default: {
            // a, b becomes b, -a.
            text += "SWP\nINV\nDUP\nPOP\n";
            Number negated = -a;
            a = b;
            stack.push_back(negated);
            break;
        }
        }
    }
    while (stack.size() > 1) {
        Number b = stack.back();
        stack.pop_back();
        stack.back() += b;
        text += "ADD\n";
    }
    result = stack.back();
    return text + "END\n\n";
}

TEST(RationalDomain, AgreesWithGmpOnRandomPrograms)
{
    std::mt19937_64 random(11);
    const char* xs[] = {"0", "1", "-7/3", "9223372036854775807", "1/18446744073709551615"};
    for (const char* xtext : xs) {
        mpq_class x(xtext);
        x.canonicalize();
        std::string input;
        std::string expected;
        for (int p = 0; p < 200; ++p) {
            mpq_class result;
            input += random_program<mpq_class>(
                random, x, 24, [](const mpq_class& a, const mpq_class& b) { return a / b; },
                result);
            expected += result.get_str() + "\n";
        }
        auto ran = run_programs(input, {xtext});
        ASSERT_EQ(ran.err, "");
        ASSERT_EQ(ran.status, 0);
        EXPECT_EQ(ran.out, expected) << "at X = " << xtext;
    }
}

TEST(IntegerDomain, AgreesWithGmpOnRandomPrograms)
{
    std::mt19937_64 random(12);
    const char* xs[] = {"0", "-1", "9223372036854775807", "-9223372036854775808"};
    for (const char* xtext : xs) {
        mpz_class x(xtext);
        std::string input;
        std::string expected;
        for (int p = 0; p < 200; ++p) {
            mpz_class result;
            input += random_program<mpz_class>(
                random, x, 24,
                [](const mpz_class& a, const mpz_class& b) {
                    mpz_class q;
                    mpz_tdiv_q(q.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
                    return q;
                },
                result);
            expected += result.get_str() + "\n";
        }
        auto ran = run_programs(input, {"--domain=integer", xtext});
        ASSERT_EQ(ran.err, "");
        ASSERT_EQ(ran.status, 0);
        EXPECT_EQ(ran.out, expected) << "at X = " << xtext;
    }
}

} // namespace
