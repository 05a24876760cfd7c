// The modular domains: the word steps against GMP across the edges of a
// word, random programs against residues worked out with GMP on either side
// of 2^64, lagrange's programs giving each y at its own x modulo a prime,
// and a table of the residues' edges and faults.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "machine/modular_domain.hpp"
#include "support/cases.hpp"
#include "support/domain_cases.hpp"
#include "support/harness.hpp"

namespace {

namespace mod_words = lagrange::machine::mod_words;
using lagrange::testing::run_programs;
using lagrange::testing::run_tool;

constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();

mpz_class big(std::uint64_t v)
{
    return mpz_class(std::to_string(v));
}

mpz_class modulo(const mpz_class& v, const mpz_class& m)
{
    mpz_class r;
    mpz_fdiv_r(r.get_mpz_t(), v.get_mpz_t(), m.get_mpz_t());
    return r;
}

// The inverse of b modulo m, or 0 when there is none.
mpz_class inverse(const mpz_class& b, const mpz_class& m)
{
    mpz_class r;
    return mpz_invert(r.get_mpz_t(), b.get_mpz_t(), m.get_mpz_t()) != 0 ? r : mpz_class(0);
}

// Moduli on every edge a word step meets: the smallest, 2^32, where a
// product leaves 64 bits, 2^63, where a sum does, and the top of the word.
std::vector<std::uint64_t> edge_moduli(std::mt19937_64& random)
{
    std::vector<std::uint64_t> moduli = {
        2, 3, 10, 4294967295, 4294967296, 4294967297, (std::uint64_t{1} << 61) - 1};
    for (const std::uint64_t centre : {std::uint64_t{1} << 63, kTop - 3})
        for (std::uint64_t k = 0; k <= 6; ++k)
            moduli.push_back(centre - 3 + k);
    for (int k = 0; k < 40; ++k)
        moduli.push_back(std::max<std::uint64_t>(2, random() >> (random() % 64)));
    return moduli;
}

// Residues below m: its edges, and some at random.
std::vector<std::uint64_t> residues(std::mt19937_64& random, std::uint64_t m)
{
    std::vector<std::uint64_t> values = {0, 1, m - 1, m - 2, m / 2, m / 2 + 1};
    for (int k = 0; k < 30; ++k)
        values.push_back(random());
    for (std::uint64_t& v : values)
        v %= m;
    return values;
}

TEST(ModularWords, AgreeWithGmpAcrossTheEdgesOfAWord)
{
    std::mt19937_64 random(2305843009213693951);
    for (const std::uint64_t m : edge_moduli(random)) {
        const mpz_class M = big(m);
        const auto values = residues(random, m);
        for (const std::uint64_t a : values) {
            EXPECT_EQ(big(mod_words::negate(a, m)), modulo(-big(a), M)) << a << " mod " << m;
            for (const std::uint64_t b : values) {
                EXPECT_EQ(big(mod_words::add(a, b, m)), modulo(big(a) + big(b), M))
                    << a << " + " << b << " mod " << m;
                EXPECT_EQ(big(mod_words::subtract(a, b, m)), modulo(big(a) - big(b), M))
                    << a << " - " << b << " mod " << m;
                EXPECT_EQ(big(mod_words::multiply(a, b, m)), modulo(big(a) * big(b), M))
                    << a << " * " << b << " mod " << m;
            }
            if (a != 0) {
                EXPECT_EQ(big(mod_words::inverse(a, m)), inverse(big(a), M))
                    << "1 / " << a << " mod " << m;
            }
        }
        for (const std::int64_t w :
             {std::int64_t{0}, std::int64_t{-1}, std::int64_t{7},
              std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
              static_cast<std::int64_t>(random())})
            EXPECT_EQ(big(mod_words::reduce(w, m)), modulo(mpz_class(std::to_string(w)), M))
                << w << " mod " << m;
    }
}

// ---- Random programs against residues worked out with GMP ---------------

// An operand of any size and sign: a word's edges, and digits far past it.
std::string random_operand(std::mt19937_64& random)
{
    static const char* const kEdges[] = {"0",
                                         "1",
                                         "2",
                                         "18446744073709551615",
                                         "18446744073709551616",
                                         "9223372036854775808",
                                         "2305843009213693951"};
    std::string digits;
    switch (random() % 3) {
    case 0:
        digits = kEdges[random() % std::size(kEdges)];
        break;
    case 1:
        digits = std::to_string(random() >> (random() % 64));
        break;
    default:
        digits = std::to_string(random() | 1) + std::to_string(random()) + std::to_string(random());
        break;
    }
    return digits != "0" && random() % 2 == 0 ? "-" + digits : digits;
}

// A program of every instruction and, beside it, its value modulo m at x;
// a DIV whose divisor has no inverse is a MUL instead.
std::string random_program(std::mt19937_64& random, const mpz_class& m, const mpz_class& x,
                           mpz_class& value)
{
    std::vector<mpz_class> stack{x};
    std::string text;
    for (int k = 0; k < 30; ++k) {
        const auto choice = random() % 8;
        if (stack.size() < 2 || choice < 2) {
            const std::string operand = random_operand(random);
            text += "NUM " + operand + "\n";
            stack.push_back(modulo(mpz_class(operand), m));
            continue;
        }
        const mpz_class b = stack.back();
        stack.pop_back();
        mpz_class& a = stack.back();
        const mpz_class b_inverse = inverse(b, m);
        switch (choice) {
        case 2:
            text += "ADD\n";
            a = modulo(a + b, m);
            break;
        case 3:
            text += "SUB\n";
            a = modulo(a - b, m);
            break;
        case 4:
            text += "MUL\n";
            a = modulo(a * b, m);
            break;
        case 5:
            text += b_inverse != 0 ? "DIV\n" : "MUL\n";
            a = modulo(a * (b_inverse != 0 ? b_inverse : b), m);
            break;
        case 6: // b, a becomes -a, b
            text += "SWP\nINV\nSWP\n";
            a = modulo(-a, m);
            stack.push_back(b);
            break;
        default:
            text += "DUP\nADD\nINV\n";
            stack.push_back(modulo(-2 * b, m));
            break;
        }
    }
    while (stack.size() > 1) {
        const mpz_class b = stack.back();
        stack.pop_back();
        stack.back() = modulo(stack.back() + b, m);
        text += "ADD\n";
    }
    value = stack.back();
    return text + "END\n\n";
}

// Moduli on both sides of 2^64, prime and not: 2^61 - 1, the primes next
// to 2^64 below and above it, 2^64 - 1 and 2^64, and 2^127 - 1.
const std::vector<std::string> kModuli = {
    "2305843009213693951",  "18446744073709551557", "18446744073709551615",
    "18446744073709551616", "18446744073709551629", "170141183460469231731687303715884105727",
};

TEST(ModularDomains, AgreeWithGmpOnRandomPrograms)
{
    std::mt19937_64 random(61);
    for (const std::string& modulus : kModuli) {
        const mpz_class m(modulus);
        const std::string domain = "--domain=mod:" + modulus;
        for (const std::string x : {"0", "-1", "123456789012345678901234567890", "-7/11"}) {
            mpq_class exact(x);
            exact.canonicalize();
            const mpz_class residue = modulo(exact.get_num() * inverse(exact.get_den(), m), m);
            std::string programs;
            std::string expected;
            for (int p = 0; p < 100; ++p) {
                mpz_class value;
                programs += random_program(random, m, residue, value);
                expected += value.get_str() + "\n";
            }
            const auto ran = run_programs(programs, {domain, x});
            ASSERT_EQ(ran.err, "") << domain;
            EXPECT_EQ(ran.out, expected) << domain << " at X = " << x;
        }
    }
}

// ---- lagrange's programs -----------------------------------------------

// At its own x_i a Lagrange program gives y_i exactly, so modulo a prime it
// gives y_i modulo the prime, however wide its numbers: for a few points
// and for many over the whole 32-bit range, whose denominators are far
// past a word and are reduced as their digits come.
TEST(ModularDomains, LagrangeProgramsGiveEachYAtItsOwnX)
{
    std::mt19937_64 random(2026);
    const std::int64_t full = std::int64_t{1} << 31;
    for (const std::string prime :
         {"2305843009213693951", "18446744073709551557", "18446744073709551629", "2147483647"}) {
        const mpz_class p(prime);
        ASSERT_NE(mpz_probab_prime_p(p.get_mpz_t(), 30), 0) << prime;
        for (const std::size_t n :
             {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{60}}) {
            const auto points = lagrange::testing::random_points(random, n, full, full);
            const auto made = run_tool(lagrange::testing::case_text(points) + "0\n");
            ASSERT_EQ(made.status, 0) << made.err;
            std::vector<std::string> xs;
            std::string ys;
            for (const auto& point : points) {
                xs.push_back(std::to_string(point.x));
                if (!ys.empty())
                    ys += ' ';
                ys += modulo(mpz_class(std::to_string(point.y)), p).get_str();
            }
            const std::string domain = "--domain=mod:" + prime;
            std::vector<std::string_view> args = {domain};
            args.insert(args.end(), xs.begin(), xs.end());
            const auto ran = run_programs(made.out, args);
            EXPECT_EQ(ran.err, "");
            EXPECT_EQ(ran.out, ys + "\n") << n << " points mod " << prime;
        }
    }
}

// ---- The residues' edges --------------------------------------------------

using lagrange::testing::div_fault;

// Runs each case modulo `modulus`.
void check(const std::vector<lagrange::testing::DomainCase>& cases, std::string_view modulus)
{
    lagrange::testing::check_cases(cases, "mod:" + std::string(modulus));
}

const std::string kShares = "by a value that shares a factor with the modulus";

TEST(ModularDomains, ACompositeModulusDividesOnlyByWhatHasAnInverse)
{
    check(
        {
            {"NUM 3\nDIV", {"1", "2"}, "7 4"},
            {"NUM 2\nDIV", {"1"}, "error", div_fault(kShares, "1")},
            {"NUM -5\nDIV", {"3"}, "error", div_fault(kShares, "3")},
            {"NUM 10\nDIV", {"1"}, "error", div_fault("by zero", "1")},
            {"NUM -20\nDIV", {"1"}, "error", div_fault("by zero", "1")},
            {"", {"10", "-1", "-11", "1/3", "-0.1e1", "1e100"}, "0 9 9 7 9 0"},
            {"INV", {"0", "3"}, "0 7"},
            {"POP\nNUM -123456789012345678901234567891", {"0"}, "9"},
        },
        "10");
    // A composite past a word, in GMP.
    check(
        {
            {"NUM 3\nDIV", {"1"}, "12297829382473034411"},
            {"NUM 2\nDIV", {"1"}, "error", div_fault(kShares, "1")},
            {"NUM 18446744073709551616\nDIV", {"1"}, "error", div_fault("by zero", "1")},
            {"",
             {"18446744073709551616", "-1", "1/3"},
             "0 18446744073709551615 12297829382473034411"},
        },
        "18446744073709551616");
}

// The top of a word and just past it: sums and products that leave 64 bits.
TEST(ModularDomains, ResiduesAtTheTopOfAWordAndPastIt)
{
    for (const std::string_view m : {"18446744073709551615", "18446744073709551616"}) {
        const mpz_class M{std::string(m)};
        const std::string top = mpz_class(M - 1).get_str();
        const auto residue = [&M](const mpz_class& v) { return modulo(v, M).get_str(); };
        check(
            {
                {"DUP\nADD", {top}, residue(2 * (M - 1))},
                {"DUP\nMUL", {top}, "1"},
                {"NUM 1\nADD", {top}, "0"},
                {"NUM 1\nSUB", {"0"}, top},
                {"INV", {"1", "0"}, top + " 0"},
                {"POP\nNUM -1", {"0"}, top},
                {"POP\nNUM " + std::string(m), {"0"}, "0"},
                {"POP\nNUM 9223372036854775807", {"0"}, "9223372036854775807"},
                {"POP\nNUM -9223372036854775808",
                 {"0"},
                 residue(-mpz_class("9223372036854775808"))},
                {"", {top, std::string(m), "-" + std::string(m)}, top + " 0 0"},
            },
            m);
    }
}

TEST(ModularDomains, APrimeModulusTakesEveryXWhoseDenominatorIsNotAMultiple)
{
    check({{"", {"1/2", "2.5", "-1/2", "7", "1e-3"}, "4 6 3 0 6"}}, "7");
    check({{"NUM 1\nADD", {"1", "0"}, "0 1"}}, "2");
}

} // namespace
