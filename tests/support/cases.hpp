// Cases of points for the tests: built at random or in runs, written as
// lagrange reads them, and the value their polynomial takes, found apart
// from the Lagrange form.
#pragma once

#include <gmpxx.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace lagrange::testing {

struct Point {
    std::int64_t x;
    std::int64_t y;
};

using Case = std::vector<Point>; // empty for a negative count

// `n` distinct x drawn from [low, high].
inline std::vector<std::int32_t> distinct_x(std::mt19937_64& random, std::size_t n,
                                            std::int32_t low, std::int32_t high)
{
    std::uniform_int_distribution<std::int32_t> pick(low, high);
    std::set<std::int32_t> used;
    std::vector<std::int32_t> x;
    while (x.size() < n)
        if (const std::int32_t v = pick(random); used.insert(v).second)
            x.push_back(v);
    return x;
}

// first, first + 1, ..., n of them.
inline std::vector<std::int32_t> consecutive_x(std::int32_t first, std::size_t n)
{
    std::vector<std::int32_t> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = first + static_cast<std::int32_t>(i);
    return x;
}

// The points (x, y_of(x)) for each of `x`.
template <class YOf>
Case points_on(const std::vector<std::int32_t>& x, YOf y_of)
{
    Case points;
    for (const std::int32_t v : x)
        points.push_back({v, y_of(std::int64_t{v})});
    return points;
}

// The 32-bit values within `reach` of 0.
inline std::int32_t lowest_within(std::int64_t reach)
{
    return static_cast<std::int32_t>(std::max<std::int64_t>(-reach, INT32_MIN));
}
inline std::int32_t highest_within(std::int64_t reach)
{
    return static_cast<std::int32_t>(std::min<std::int64_t>(reach, INT32_MAX));
}

// `n` points of distinct x, each x and y within its reach of 0.
inline Case random_points(std::mt19937_64& random, std::size_t n, std::int64_t x_reach,
                          std::int64_t y_reach)
{
    std::uniform_int_distribution<std::int32_t> ys(lowest_within(y_reach), highest_within(y_reach));
    return points_on(distinct_x(random, n, lowest_within(x_reach), highest_within(x_reach)),
                     [&](std::int64_t) { return std::int64_t{ys(random)}; });
}

// The case as lagrange reads it, on one line: the count, then the pairs.
// A case of no points is written with a negative count.
inline std::string case_text(const Case& points)
{
    if (points.empty())
        return "-3\n";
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

// The value at X of the polynomial through the points, by Neville's
// scheme, which shares nothing with the Lagrange form the programs use.
inline mpq_class neville(const Case& points, const mpq_class& X)
{
    std::vector<mpq_class> p;
    for (const Point& point : points)
        p.emplace_back(std::to_string(point.y));
    for (std::size_t m = 1; m < points.size(); ++m)
        for (std::size_t i = 0; i + m < points.size(); ++i) {
            const mpq_class xi(std::to_string(points[i].x));
            const mpq_class xm(std::to_string(points[i + m].x));
            p[i] = ((X - xm) * p[i] + (xi - X) * p[i + 1]) / (xi - xm);
        }
    return p[0];
}

} // namespace lagrange::testing
