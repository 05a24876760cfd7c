// lagrange's programs for the cases that stretch it, run in process by the
// machine itself: many points, denominators at the edge of 64 bits and far
// past it, and a negative count. Their values are exact, so each is checked
// against the points themselves or against Neville's scheme.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/cases.hpp"
#include "support/harness.hpp"

namespace {

using lagrange::testing::Case;
using lagrange::testing::case_text;
using lagrange::testing::neville;
using lagrange::testing::random_points;
using lagrange::testing::run_programs;
using lagrange::testing::run_tool;

constexpr std::int64_t kFullReach = std::int64_t{1} << 31;

// lagrange's program for the case.
std::string program_of(const Case& points)
{
    const auto made = run_tool(case_text(points) + "0\n");
    EXPECT_EQ(made.status, 0) << made.err;
    return made.out;
}

// The line the machine writes for `program` at each of `xs`, in the
// rational domain.
std::string values_at(const std::string& program, const std::vector<std::string>& xs)
{
    const std::vector<std::string_view> args(xs.begin(), xs.end());
    const auto ran = run_programs(program, args);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.err, "");
    return ran.out;
}

// Adds a value to a line of them, after a space if it is not the first.
void append_field(std::string& line, const std::string& value)
{
    if (!line.empty())
        line += ' ';
    line += value;
}

// The line of values expected at each of `xs`, as Neville's scheme finds
// them, in lowest terms as the machine prints them.
std::string expected_at(const Case& points, const std::vector<std::string>& xs)
{
    std::string line;
    for (const std::string& x : xs) {
        mpq_class X(x);
        X.canonicalize();
        append_field(line, neville(points, X).get_str());
    }
    return line + '\n';
}

// Programs of a few hundred points whose denominators are far past 64
// bits. At X = x_k every term but term k has a zero factor, so the value
// there is y_k only if D_k is exact; the first and last points and those of
// the least and greatest x are checked in each case.
TEST(LagrangePrograms, WideProgramsGiveEachYAtItsX)
{
    std::mt19937_64 random(16122026);
    const Case cases[] = {
        random_points(random, 300, kFullReach, kFullReach),
        random_points(random, 200, 50000, kFullReach),
        lagrange::testing::points_on(lagrange::testing::consecutive_x(-150, 300),
                                     [](std::int64_t x) { return x * x - 7; }),
    };
    for (const Case& points : cases) {
        const std::string program = program_of(points);
        const auto by_x = [](const auto& a, const auto& b) { return a.x < b.x; };
        const auto [low, high] = std::minmax_element(points.begin(), points.end(), by_x);
        std::vector<std::string> xs;
        std::string ys;
        for (const auto& point : {points.front(), points.back(), *low, *high}) {
            xs.push_back(std::to_string(point.x));
            append_field(ys, std::to_string(point.y));
        }
        EXPECT_EQ(values_at(program, xs), ys + '\n') << points.size() << " points";
    }
}

// Denominators on either side of the edge of 64-bit arithmetic. With the
// extreme x values and one between, D_0 is (x0 - x1)(x0 - x2):
// -2^31, 0, 2^31 - 1 give 2^63 - 2^31, just inside; with 1 between, it is
// 2^63 + 2^31 - 1, just outside, and must be found exactly another way.
TEST(LagrangePrograms, DenominatorsAtTheEdgeOf64Bits)
{
    const std::int64_t low = INT32_MIN;
    const std::int64_t high = INT32_MAX;
    const Case cases[] = {
        {{low, 5}, {0, -7}, {high, 11}},          {{low, 5}, {1, -7}, {high, 11}},
        {{low, 5}, {-1, -7}, {high, 11}},         {{-high, 5}, {0, -7}, {high, 11}},
        {{high, 5}, {0, -7}, {low, 11}, {-3, 2}},
    };
    const std::vector<std::string> xs = {"3", "-1/3", std::to_string(high)};
    for (const Case& points : cases)
        EXPECT_EQ(values_at(program_of(points), xs), expected_at(points, xs)) << case_text(points);
}

// More points than a small table holds, spread over the whole 32-bit
// range, at a fractional X: every term carries a wide denominator and a
// value of hundreds of digits.
TEST(LagrangePrograms, ManyPointsOverTheFullRangeAtAFractionalX)
{
    std::mt19937_64 random(7);
    const Case points = random_points(random, 24, kFullReach, kFullReach);
    const std::vector<std::string> xs = {"12345/7"};
    EXPECT_EQ(values_at(program_of(points), xs), expected_at(points, xs));
}

// A negative count has no points: its program drops X and leaves nothing,
// which every domain shows as "none".
TEST(LagrangePrograms, ANegativeCountLeavesNoValue)
{
    for (const std::string count : {"-1", "-4", "-2147483648"}) {
        const auto made = run_tool(count + " 0");
        ASSERT_EQ(made.status, 0) << made.err;
        for (const std::string_view domain :
             {"rational", "integer", "float", "int64", "int32", "float32", "mod:7"}) {
            const std::string option = "--domain=" + std::string(domain);
            const auto ran = run_programs(made.out, {option, "7", "-2"});
            EXPECT_EQ(ran.status, 0) << ran.err;
            EXPECT_EQ(ran.out, "none none\n") << count << ' ' << domain;
        }
    }
}

} // namespace
