// The denominators of a case's terms: D_i, the product over j != i of
// x[i] - x[j], exactly, however large.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "integer.hpp"
#include "magnitude.hpp"

namespace lagrange {

// A denominator's sign, and its magnitude as a number when that fits in 64
// bits, as it nearly always does, or else in decimal in `digits`. Zero is
// always the number 0.
struct Denominator {
    bool negative = false;
    std::uint64_t magnitude = 1;
    std::string_view digits;
};

// The denominators of one case at a time. The room they need is kept from
// case to case.
class Denominators {
public:
    // Makes ready the denominators of the points whose x values are `x`,
    // which must stay in place while they are asked for.
    void start(std::span<const std::int32_t> x);

    // Whether every D_i of the case fits in 64 bits, as nearly always.
    bool fit() const { return fit_; }

    // D_i of a case that fits.
    Denominator narrow(std::size_t i) const
    {
        return {products_[i] < 0, magnitude_of(products_[i]), {}};
    }

    // D_i of any case; its digits last until the next call.
    Denominator wide(std::size_t i);

private:
    bool multiply_differences();

    std::span<const std::int32_t> x_;
    bool fit_ = false;
    std::vector<std::int64_t> products_;
    Magnitude wide_;
    std::string wide_digits_;
};

} // namespace lagrange
