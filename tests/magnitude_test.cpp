/*
 * Checks a big unsigned integer that is built from a 64-bit value, multiplied in place and read
 * back only as decimal text. Fixed cases cover the limb edges, inner zeros and zero itself. A
 * random run then applies the same factors to a GMP integer and compares the two texts.
 */
#include "magnitude.hpp"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using lagrange::Magnitude;

std::string decimal(const Magnitude& m)
{
    std::string out;
    m.append_decimal(out);
    return out;
}

mpz_class from_u64(std::uint64_t v)
{
    // Goes through text because mpz_class has no constructor from long long, the 64-bit type where
    // unsigned long is narrower.
    return mpz_class(std::to_string(v));
}

TEST(Magnitude, AssignWritesTheValueInDecimal)
{
    for (std::uint64_t v : {0ULL, 1ULL, 9ULL, 999'999'999ULL, 1'000'000'000ULL, 1'000'000'001ULL,
                            1'000'000'000'000'000'000ULL, 18'446'744'073'709'551'615ULL})
        EXPECT_EQ(decimal(Magnitude(v)), std::to_string(v)) << v;
}

// Inner limbs must keep their leading zeros: 10^9 * 10^9 + 7 has limbs 7, 0, 1.
TEST(Magnitude, InnerLimbsKeepTheirZeros)
{
    Magnitude m(1'000'000'000);
    m.multiply(1'000'000'000);
    EXPECT_EQ(decimal(m), "1000000000000000000");
    // (10^9 + 7) * 10^9 has limbs 0, 7, 1 from the lowest, so the 7 must print as 000000007.
    Magnitude n(1'000'000'007);
    n.multiply(1'000'000'000);
    EXPECT_EQ(decimal(n), "1000000007000000000");
}

TEST(Magnitude, MultiplyingByZeroGivesZero)
{
    Magnitude m(123456789012345);
    m.multiply(0);
    EXPECT_EQ(decimal(m), "0");
    m.multiply(5);
    EXPECT_EQ(decimal(m), "0");
}

TEST(Magnitude, ProductsMatchExactArithmetic)
{
    // Largest factor used, with all kFactorBits bits set. The fixed seed below makes a failing
    // round repeatable.
    constexpr std::uint64_t kLargest = (std::uint64_t{1} << Magnitude::kFactorBits) - 1;
    std::mt19937_64 random(20261215);
    for (int round = 0; round < 200; ++round) {
        std::uint64_t start = random();
        Magnitude m(start);
        mpz_class expected = from_u64(start);
        int factors = static_cast<int>(random() % 40);
        for (int k = 0; k < factors; ++k) {
            // Mostly the extremes, where a carry would overflow first.
            std::uint64_t f = random() % 4 == 0 ? kLargest : 1 + random() % kLargest;
            m.multiply(f);
            expected *= from_u64(f);
        }
        ASSERT_EQ(decimal(m), expected.get_str()) << "round " << round;
    }
}

} // namespace
