// X as written on the command line: an integer (-12), a fraction p/q of
// integers with q not 0, either of them signed (1/3, 3/-4), or a decimal
// number (2.5, -0.125, 1e-3). The exact domains read it exactly, the float
// domain rounds it once.
#pragma once

#include <optional>
#include <string_view>

#include "common/gmp_values.hpp"

namespace lagrange::machine {

// The exact domains' bound on X: written in scientific notation, as
// d.ddd...eN with d not 0, a nonzero X has N within -100000..100000 however
// it is written (p/q too), so that a few bytes cannot ask for gigabytes.
// Zero passes in any writing.
inline constexpr long kMaxExactExponent = 100'000;

// Why a text is no X.
enum class XFault {
    malformed,        // no integer, fraction or decimal number
    zero_denominator, // p/0
    past_bound,       // an exponent past kMaxExactExponent, exact domains only
};

// X exactly, in lowest terms; nothing when x_fault(text, true) says why not.
std::optional<BigFraction> read_exact(std::string_view text);

// X rounded to the nearest double, with p/q the quotient of p and q each so
// rounded; nothing when x_fault(text, false) says why not.
std::optional<double> read_double(std::string_view text);

// Why read_exact (`exact`) or read_double refuses `text`; nothing when it
// takes it.
std::optional<XFault> x_fault(std::string_view text, bool exact);

// A decimal number, integers included, to the nearest double: beyond the
// largest, an infinity; below the smallest, a zero; both with its sign.
// The text must be well formed.
double round_decimal(std::string_view text);

} // namespace lagrange::machine
