// X as written on the command line: an integer (-12), a fraction p/q of
// integers with q not 0 (1/3), or a decimal number (2.5, -0.125, 1e-3).
// The exact domains read it exactly, the float domain rounds it once.
#pragma once

#include <optional>
#include <string_view>

#include "common/gmp_values.hpp"

namespace lagrange::machine {

// The largest power of ten an exact X may carry, 10^100000 or 10^-100000,
// so that a few bytes cannot ask for gigabytes.
inline constexpr long kMaxExactExponent = 100'000;

// X exactly, in lowest terms; nothing when it is malformed or its exponent
// is beyond kMaxExactExponent.
std::optional<BigFraction> read_exact(std::string_view text);

// X rounded to the nearest double, with p/q the quotient of p and q each so
// rounded; nothing when it is malformed.
std::optional<double> read_double(std::string_view text);

// A decimal number, integers included, to the nearest double: beyond the
// largest, an infinity; below the smallest, a zero; both with its sign.
// The text must be well formed.
double round_decimal(std::string_view text);

} // namespace lagrange::machine
