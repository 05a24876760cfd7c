#include "generator/decimal.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

template <typename Integer>
std::string expected(Integer v)
{
    char text[24];
    return {text, std::to_chars(text, text + sizeof text, v).ptr};
}

template <typename Integer>
std::string written(Integer v)
{
    char text[24];
    return {text, lagrange::generator::put_decimal(text, v)};
}

// Every power of ten and its neighbours, where the digit count changes,
// and random values of every width, against the standard library.
TEST(Decimal, AgreesWithToChars)
{
    std::vector<std::uint64_t> values{0, std::numeric_limits<std::uint64_t>::max()};
    for (std::uint64_t power = 1;; power *= 10) {
        values.insert(values.end(), {power - 1, power, power + 1});
        if (power > std::numeric_limits<std::uint64_t>::max() / 10)
            break;
    }
    std::mt19937_64 random(99);
    for (int i = 0; i < 100'000; ++i)
        values.push_back(random() >> (random() % 64));

    for (std::uint64_t v : values) {
        ASSERT_EQ(written(v), expected(v)) << v;
        if (v <= std::numeric_limits<std::uint32_t>::max()) {
            ASSERT_EQ(written(static_cast<std::uint32_t>(v)), expected(v)) << v;
        }
        auto narrow = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
        ASSERT_EQ(written(narrow), expected(narrow)) << narrow;
    }
    for (std::int32_t v : {0, -1, 1, -9, -10, std::numeric_limits<std::int32_t>::min(),
                           std::numeric_limits<std::int32_t>::max()})
        EXPECT_EQ(written(v), expected(v)) << v;
}

// The 32-bit writer splits a value into lanes of four and then two
// digits: every value of each lane, alone and beside a full other lane.
TEST(Decimal, EveryLaneValue)
{
    for (std::uint32_t k = 0; k < 10000; ++k) {
        for (std::uint32_t v : {k, k * 10000, k * 10000 + k, k * 10000 + 9999, 99'990'000 + k,
                                4'200'000'000U + k, 100'000'000 + k * 10000}) {
            ASSERT_EQ(written(v), expected(v)) << v;
        }
    }
}

} // namespace
