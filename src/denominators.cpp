#include "denominators.hpp"

#include <bit>

namespace lagrange {

namespace {

int bits(std::uint64_t v)
{
    return static_cast<int>(std::bit_width(v));
}

} // namespace

void Denominators::start(std::span<const std::int32_t> x)
{
    x_ = x;
    fit_ = multiply_differences();
}

// Every D_i of the case, into products_, in one pass over the pairs of
// points: each difference of two x values is found once and goes into
// both D_i it belongs to, with its sign for one and against it for the
// other. False if some product leaves 64 bits, as only in the widest
// cases; the products are then of no use.
bool Denominators::multiply_differences()
{
    const std::span<const std::int32_t> xs = x_;
    products_.resize(xs.size());
    const std::span<std::int64_t> d = products_;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const std::int64_t xi = xs[i];
        // By row i, d[i] holds the product of x[i] - x[j] over j < i, and
        // the row multiplies in those over j > i. Row 0 has nothing before
        // it: it starts every product instead of multiplying into one.
        std::int64_t di = i == 0 ? 1 : d[i];
        for (std::size_t j = i + 1; j < xs.size(); ++j) {
            const std::int64_t difference = xi - xs[j];
            const std::int64_t dj = i == 0 ? 1 : d[j];
            if (__builtin_mul_overflow(di, difference, &di) ||
                __builtin_mul_overflow(dj, -difference, &d[j]))
                return false;
        }
        d[i] = di;
    }
    return true;
}

// D_i exactly, however large: for the cases too wide for 64 bits.
Denominator Denominators::wide(std::size_t i)
{
    Denominator d;
    std::uint64_t pending = 1; // factors not yet multiplied into wide_
    wide_.assign(1);
    for (std::size_t j = 0; j < x_.size(); ++j) {
        if (j == i)
            continue;
        std::int64_t difference = std::int64_t{x_[i]} - x_[j];
        if (difference == 0)
            return {false, 0, {}}; // x[i] occurs twice
        d.negative = d.negative != (difference < 0);
        std::uint64_t factor = magnitude_of(difference);
        if (bits(pending) + bits(factor) > Magnitude::kFactorBits) {
            wide_.multiply(pending);
            pending = factor;
        } else {
            pending *= factor;
        }
    }
    wide_.multiply(pending);
    wide_digits_.clear();
    wide_.append_decimal(wide_digits_);
    d.digits = wide_digits_;
    return d;
}

} // namespace lagrange
