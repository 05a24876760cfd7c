// How many lines the layout gives a case, worked out from the points alone:
// the tests and the fuzzer check every program they see against it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace lagrange::testing {

struct LayoutLines {
    std::size_t plain; // lines other than INV, the final empty line included
    std::size_t inv;   // INV lines
};

// For a negative count, pass no points.
inline LayoutLines layout_lines(std::span<const std::int64_t> x, std::span<const std::int64_t> y)
{
    const std::size_t n = x.size();
    if (n == 0)
        return {3, 0}; // POP, END, the empty line
    if (n == 1)
        return {4, y[0] < 0 ? 1U : 0U};
    std::size_t inv = 0;
    for (std::size_t i = 0; i < n; ++i) {
        bool negative = false;
        bool zero = false;
        for (std::size_t j = 0; j < n; ++j) {
            if (j == i)
                continue;
            inv += x[j] < 0 ? 1 : 0; // num(x[j]) in each factor group
            negative = negative != (x[i] < x[j]);
            zero = zero || x[i] == x[j];
        }
        inv += negative && !zero ? 1 : 0; // num(D_i)
    }
    return {n * (5 * n + 1) + n + 2, inv};
}

} // namespace lagrange::testing
