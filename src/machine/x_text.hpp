// X as written on the command line: an integer (-12, +3), a fraction p/q
// of integers with q not 0, either of them signed (1/3, 3/-4), or a
// decimal number (2.5, -0.125, 1e-3), each with an optional sign. The
// exact domains read it exactly, and so do the fixed-width and modular ones
// before they take it in; the float domains round it once, and read their
// own inf, -inf and nan too.
#pragma once

#include <string_view>
#include <utility>
#include <variant>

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
    not_whole,        // a number, but not a whole one, where whole numbers alone are values
    out_of_range,     // a whole number past the fixed width
    no_inverse,       // p/q whose q has no inverse modulo M
};

// X as read: its value, or why the text is none. It is tested and taken as
// an optional is.
template <class Value>
class XReading {
public:
    XReading(Value value) : reading_(std::move(value)) {}
    XReading(XFault fault) : reading_(fault) {}

    explicit operator bool() const { return std::holds_alternative<Value>(reading_); }
    Value& operator*() { return std::get<Value>(reading_); }
    const Value& operator*() const { return std::get<Value>(reading_); }
    Value* operator->() { return &**this; }
    const Value* operator->() const { return &**this; }
    // Only when there is no value.
    XFault fault() const { return std::get<XFault>(reading_); }

private:
    std::variant<Value, XFault> reading_;
};

// X exactly, in lowest terms.
XReading<BigFraction> read_exact(std::string_view text);

// X rounded to the nearest Real, double or float, with p/q the quotient of
// p and q each so rounded; inf, -inf and nan, exactly so written, are
// themselves. Each decimal number is rounded once, straight to Real: a
// single never through a double.
template <class Real>
XReading<Real> read_rounded(std::string_view text);

// A decimal number, integers included, to the nearest Real, double or
// float: beyond the largest, an infinity; below the smallest, a zero; both
// with its sign. The text must be well formed.
template <class Real>
Real round_decimal(std::string_view text);

} // namespace lagrange::machine
