// The built tools end to end: random cases through lagrange, then its
// programs through lagrange-run, which must give each point's y exactly at
// its x, and at every other X the value of the interpolating polynomial as
// Neville's scheme finds it, independently of the Lagrange form.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "support/cases.hpp"
#include "support/files.hpp"

namespace {

using lagrange::testing::Case;
using lagrange::testing::case_text;
using lagrange::testing::neville;
using lagrange::testing::Point;
using lagrange::testing::read_all;
using lagrange::testing::Scratch;

// Up to 7 points, with x and y each spread over a few units, a few
// thousand, or the whole 32-bit range.
Case random_case(std::mt19937_64& random)
{
    const std::int64_t reaches[] = {10, 1000, std::int64_t{1} << 31};
    const std::int64_t x_reach = reaches[random() % 3];
    const std::int64_t y_reach = reaches[random() % 3];
    const std::size_t n = 1 + random() % 7;
    return lagrange::testing::random_points(random, n, x_reach, y_reach);
}

std::string fraction(std::int64_t p, std::uint64_t q)
{
    std::string text = std::to_string(p);
    text += '/';
    text += std::to_string(q);
    return text;
}

// Runs a shell command; its exit status.
int shell(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

TEST(RoundTrip, ProgramsOfLagrangeComputeTheInterpolatingPolynomial)
{
    Scratch scratch;
    std::mt19937_64 random(20261216);
    for (int batch = 0; batch < 30; ++batch) {
        std::vector<Case> cases;
        std::string input;
        for (int k = 0; k < 10; ++k) {
            cases.push_back(random() % 10 == 0 ? Case{} : random_case(random));
            input += case_text(cases.back());
        }
        std::ofstream(scratch / "cases") << input << "0\n";

        // Every x of every case, then fractions and a value beyond 64 bits.
        std::vector<std::string> xs;
        for (const Case& c : cases)
            for (const Point& p : c)
                xs.push_back(std::to_string(p.x));
        xs.push_back(fraction(static_cast<std::int64_t>(random() % 2001), 1 + random() % 97));
        xs.push_back(fraction(-static_cast<std::int64_t>(random() % 1000), 7));
        xs.emplace_back("123456789012345678901234567");
        std::string args;
        for (const std::string& x : xs)
            args.append(" ").append(x);

        ASSERT_EQ(shell(std::string(LAGRANGE_TOOL) + " <" + (scratch / "cases").string() + " >" +
                        (scratch / "programs").string()),
                  0);
        ASSERT_EQ(shell(std::string(LAGRANGE_RUN_TOOL) + args + " <" +
                        (scratch / "programs").string() + " >" + (scratch / "values").string() +
                        " 2>" + (scratch / "errors").string()),
                  0)
            << read_all(scratch / "errors");
        EXPECT_EQ(read_all(scratch / "errors"), "");

        const auto lines = split(read_all(scratch / "values"), '\n');
        ASSERT_EQ(lines.size(), cases.size()) << input;
        for (std::size_t c = 0; c < cases.size(); ++c) {
            const auto values = split(lines[c], ' ');
            ASSERT_EQ(values.size(), xs.size()) << lines[c];
            for (std::size_t k = 0; k < xs.size(); ++k) {
                if (cases[c].empty()) {
                    EXPECT_EQ(values[k], "none");
                    continue;
                }
                mpq_class X(xs[k]);
                X.canonicalize();
                mpq_class value(values[k]);
                EXPECT_EQ(value.get_str(), values[k]) << "not in lowest terms";
                EXPECT_EQ(value, neville(cases[c], X)) << case_text(cases[c]) << "X = " << xs[k];
            }
            for (const Point& p : cases[c]) // the points themselves, exactly
                for (std::size_t k = 0; k < xs.size(); ++k)
                    if (xs[k] == std::to_string(p.x)) {
                        EXPECT_EQ(values[k], std::to_string(p.y)) << case_text(cases[c]);
                    }
        }
    }
}

// In floating point too, a program gives each y exactly at its x while the
// products of the differences stay below 2^53: the other terms vanish and
// y's own is y times a quotient of two equal integers.
TEST(RoundTrip, FloatProgramsHitThePointsExactly)
{
    Scratch scratch;
    std::mt19937_64 random(5);
    std::string input;
    std::vector<Case> cases;
    for (int k = 0; k < 50; ++k) {
        const std::size_t n = 1 + random() % 5;
        cases.push_back(lagrange::testing::random_points(random, n, 100, 1000000));
        input += case_text(cases.back());
    }
    std::ofstream(scratch / "cases") << input << "0\n";
    ASSERT_EQ(shell(std::string(LAGRANGE_TOOL) + " <" + (scratch / "cases").string() + " >" +
                    (scratch / "programs").string()),
              0);
    for (const Case& c : cases) {
        std::string args = " --domain=float";
        for (const Point& p : c)
            args.append(" ").append(std::to_string(p.x));
        ASSERT_EQ(shell(std::string(LAGRANGE_RUN_TOOL) + args + " <" +
                        (scratch / "programs").string() + " >" + (scratch / "values").string()),
                  0);
        const auto lines = split(read_all(scratch / "values"), '\n');
        ASSERT_EQ(lines.size(), cases.size());
        const auto values = split(lines[static_cast<std::size_t>(&c - cases.data())], ' ');
        ASSERT_EQ(values.size(), c.size());
        for (std::size_t i = 0; i < c.size(); ++i)
            EXPECT_EQ(values[i], std::to_string(c[i].y)) << case_text(c);
    }
}

} // namespace
