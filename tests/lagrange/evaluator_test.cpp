// Runs the emitted programs on an exact stack machine, with rational
// arithmetic, and checks that each computes the interpolating polynomial.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/harness.hpp"
#include "support/layout_lines.hpp"

namespace {

using lagrange::testing::run_tool;

struct Point {
    std::int64_t x;
    std::int64_t y;
};

struct Evaluation {
    std::optional<mpq_class> value; // the single value left, if exactly one
    std::size_t deepest = 0;
    std::size_t lines = 0; // the final empty line included
    std::size_t inv_lines = 0;
    std::string fault; // empty when the program ran cleanly
};

// A NUM operand: decimal digits with no leading zero, after an optional
// minus sign (which only the value line inside a term uses).
bool well_formed_literal(std::string_view text)
{
    if (text.starts_with('-'))
        text.remove_prefix(1);
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           (text == "0" || text[0] != '0');
}

// Runs one program, ended by END and an empty line, on X alone.
Evaluation evaluate(std::string_view program, const mpq_class& X)
{
    Evaluation e;
    auto fault = [&e](std::string what) {
        e.fault = std::move(what);
        return e;
    };
    std::vector<mpq_class> stack{X};
    e.deepest = 1;
    bool ended = false;
    while (!program.empty()) {
        auto eol = program.find('\n');
        if (eol == std::string_view::npos)
            return fault("unterminated line");
        std::string_view line = program.substr(0, eol);
        program.remove_prefix(eol + 1);
        ++e.lines;
        if (ended) {
            if (!line.empty() || !program.empty())
                return fault("text after END");
            break;
        }
        const bool unary = line == "INV" || line == "DUP" || line == "POP";
        const bool binary =
            line == "SWP" || line == "ADD" || line == "SUB" || line == "MUL" || line == "DIV";
        if (line.starts_with("NUM ")) {
            std::string_view literal = line.substr(4);
            if (!well_formed_literal(literal))
                return fault("bad literal: " + std::string(line));
            stack.emplace_back(std::string(literal));
        } else if (unary) {
            if (stack.empty())
                return fault("stack underflow at " + std::string(line));
            if (line == "INV") {
                stack.back() = -stack.back();
                ++e.inv_lines;
            } else if (line == "DUP") {
                mpq_class top = stack.back();
                stack.push_back(std::move(top));
            } else {
                stack.pop_back();
            }
        } else if (binary) {
            if (stack.size() < 2)
                return fault("stack underflow at " + std::string(line));
            mpq_class b = std::move(stack.back());
            stack.pop_back();
            mpq_class& a = stack.back();
            if (line == "SWP") {
                std::swap(a, b);
                stack.push_back(std::move(b));
            } else if (line == "ADD") {
                a += b;
            } else if (line == "SUB") {
                a -= b;
            } else if (line == "MUL") {
                a *= b;
            } else if (b == 0) {
                return fault("division by zero");
            } else {
                a /= b;
            }
        } else if (line == "END") {
            ended = true;
        } else {
            return fault("unknown line '" + std::string(line) + "'");
        }
        e.deepest = std::max(e.deepest, stack.size());
    }
    if (!ended)
        return fault("no END");
    if (stack.size() == 1)
        e.value = stack.back();
    return e;
}

mpq_class lagrange_value(const std::vector<Point>& points, const mpq_class& X)
{
    mpq_class sum = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        mpq_class term = mpq_class(std::to_string(points[i].y));
        for (std::size_t j = 0; j < points.size(); ++j)
            if (j != i)
                term *= (X - mpq_class(std::to_string(points[j].x))) /
                        mpq_class(std::to_string(points[i].x - points[j].x));
        sum += term;
    }
    return sum;
}

// INV lines the layout implies: one per negative x among a term's factor
// groups, one per negative denominator.
lagrange::testing::LayoutLines layout_lines(const std::vector<Point>& points)
{
    std::vector<std::int64_t> x;
    std::vector<std::int64_t> y;
    for (const Point& p : points) {
        x.push_back(p.x);
        y.push_back(p.y);
    }
    return lagrange::testing::layout_lines(x, y);
}

// The case as the tool reads it: the count, then the pairs.
std::string case_text(const std::vector<Point>& points)
{
    std::string text = std::to_string(points.size());
    for (const Point& p : points) {
        text += ' ';
        text += std::to_string(p.x);
        text += ' ';
        text += std::to_string(p.y);
    }
    text += '\n';
    return text;
}

std::vector<Point> random_points(std::mt19937_64& random, std::size_t n, std::int64_t x_reach,
                                 std::int64_t y_reach)
{
    std::uniform_int_distribution<std::int64_t> xs(std::max<std::int64_t>(-x_reach, INT32_MIN),
                                                   std::min<std::int64_t>(x_reach, INT32_MAX));
    std::uniform_int_distribution<std::int64_t> ys(std::max<std::int64_t>(-y_reach, INT32_MIN),
                                                   std::min<std::int64_t>(y_reach, INT32_MAX));
    std::set<std::int64_t> used;
    std::vector<Point> points;
    while (points.size() < n) {
        std::int64_t x = xs(random);
        if (used.insert(x).second)
            points.push_back({x, ys(random)});
    }
    return points;
}

TEST(Evaluator, ProgramsComputeTheInterpolatingPolynomialExactly)
{
    std::mt19937_64 random(15122026);
    const std::int64_t reaches[] = {10, 1000, INT32_MAX + std::int64_t{1}};
    for (int round = 0; round < 300; ++round) {
        // A stream of several cases at once, checked program by program.
        std::vector<std::vector<Point>> cases;
        std::string input;
        for (int k = 0; k < 4; ++k) {
            std::size_t n = 1 + random() % 8;
            auto points = random_points(random, n, reaches[random() % 3], reaches[random() % 3]);
            input += case_text(points);
            cases.push_back(std::move(points));
        }
        auto result = run_tool(input + "0\n");
        ASSERT_EQ(result.status, 0) << result.err;
        ASSERT_EQ(result.err, "");

        std::string_view out = result.out;
        for (const auto& points : cases) {
            auto end = out.find("END\n\n");
            ASSERT_NE(end, std::string_view::npos);
            std::string_view program = out.substr(0, end + 5);
            out.remove_prefix(end + 5);

            const std::size_t n = points.size();
            std::vector<mpq_class> probes;
            probes.reserve(n + 2);
            for (const Point& p : points)
                probes.emplace_back(std::to_string(p.x));
            probes.emplace_back(std::to_string(random() % 2001) + "/" +
                                std::to_string(1 + random() % 97));
            probes.back().canonicalize();
            probes.emplace_back(-mpq_class(std::to_string(random())));
            for (const mpq_class& X : probes) {
                Evaluation e = evaluate(program, X);
                ASSERT_EQ(e.fault, "") << input;
                ASSERT_TRUE(e.value.has_value()) << input;
                EXPECT_EQ(*e.value, lagrange_value(points, X)) << input << " at X = " << X;
                if (n >= 2) {
                    EXPECT_EQ(e.deepest, 2 * n + 1) << input;
                }
                const auto expected = layout_lines(points);
                EXPECT_EQ(e.inv_lines, expected.inv) << input;
                EXPECT_EQ(e.lines, expected.plain + expected.inv) << input;
            }
            for (std::size_t i = 0; i < n; ++i)
                EXPECT_EQ(*evaluate(program, mpq_class(std::to_string(points[i].x))).value,
                          mpq_class(std::to_string(points[i].y)));
        }
        ASSERT_EQ(out, "") << "programs left over";
    }
}

TEST(Evaluator, ANegativeCountDropsXAndLeavesNothing)
{
    auto result = run_tool("-4 0");
    Evaluation e = evaluate(result.out, 7);
    EXPECT_EQ(e.fault, "");
    EXPECT_FALSE(e.value.has_value());
    EXPECT_EQ(e.lines, 3U);
}

// Denominators on either side of the edge of 64-bit arithmetic. With the
// extreme x values and one between, D_0 is (x0 - x1)(x0 - x2):
// -2^31, 0, 2^31 - 1 give 2^63 - 2^31, just inside; with 1 between, it is
// 2^63 + 2^31 - 1, just outside, and must be found exactly another way.
TEST(Evaluator, DenominatorsAtTheEdgeOf64Bits)
{
    const std::int64_t low = INT32_MIN;
    const std::int64_t high = INT32_MAX;
    const std::vector<Point> cases[] = {
        {{low, 5}, {0, -7}, {high, 11}},          {{low, 5}, {1, -7}, {high, 11}},
        {{low, 5}, {-1, -7}, {high, 11}},         {{-high, 5}, {0, -7}, {high, 11}},
        {{high, 5}, {0, -7}, {low, 11}, {-3, 2}},
    };
    for (const auto& points : cases) {
        auto result = run_tool(case_text(points) + "0");
        ASSERT_EQ(result.status, 0) << result.err;
        for (const mpq_class& X : {mpq_class(3), mpq_class("-1/3"), mpq_class(high)}) {
            Evaluation e = evaluate(result.out, X);
            ASSERT_EQ(e.fault, "");
            EXPECT_EQ(*e.value, lagrange_value(points, X)) << case_text(points) << "X = " << X;
        }
    }
}

// More points than fit in a small table, and denominators far beyond 64
// bits: 24 points spread over the whole 32-bit range.
TEST(Evaluator, ManyPointsOverTheFullRange)
{
    std::mt19937_64 random(7);
    auto points =
        random_points(random, 24, INT32_MAX + std::int64_t{1}, INT32_MAX + std::int64_t{1});
    std::string input = case_text(points);
    auto result = run_tool(input + "0");
    ASSERT_EQ(result.status, 0);
    mpq_class X("12345/7");
    Evaluation e = evaluate(result.out, X);
    ASSERT_EQ(e.fault, "");
    EXPECT_EQ(*e.value, lagrange_value(points, X));
    EXPECT_EQ(e.deepest, 2 * 24 + 1);
}

} // namespace

// Programs of a few hundred points whose denominators are far past 64
// bits. At X = x_k every term but term k has a zero factor, so the value
// there is y_k only if D_k is exact; a few k are checked in each case.
TEST(Evaluator, WideProgramsGiveEachYAtItsX)
{
    std::mt19937_64 random(16122026);
    const std::int64_t full = INT32_MAX + std::int64_t{1};
    std::vector<Point> consecutive;
    for (std::int64_t x = -150; x < 150; ++x)
        consecutive.push_back({x, x * x - 7});
    const std::vector<Point> cases[] = {
        random_points(random, 300, full, full),
        random_points(random, 200, 50000, full),
        consecutive,
    };
    for (const auto& points : cases) {
        auto result = run_tool(case_text(points) + "0");
        ASSERT_EQ(result.status, 0) << result.err;
        const auto [low, high] = std::minmax_element(
            points.begin(), points.end(), [](const Point& a, const Point& b) { return a.x < b.x; });
        const std::size_t n = points.size();
        for (std::size_t k : {std::size_t{0}, n - 1, static_cast<std::size_t>(low - points.begin()),
                              static_cast<std::size_t>(high - points.begin())}) {
            Evaluation e = evaluate(result.out, mpq_class(std::to_string(points[k].x)));
            ASSERT_EQ(e.fault, "");
            EXPECT_EQ(*e.value, mpq_class(std::to_string(points[k].y))) << "point " << k;
        }
    }
}
