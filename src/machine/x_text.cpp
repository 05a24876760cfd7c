#include "machine/x_text.hpp"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <variant>

#include "common/numbers.hpp"

namespace lagrange::machine {

namespace {

// A decimal number: an optional sign, digits with an optional point among
// or after them (a digit on at least one side), then an optional exponent:
// e or E, an optional sign, digits.
struct Decimal {
    bool negative = false;
    std::string_view whole;    // the digits before the point
    std::string_view fraction; // the digits after it
    long exponent = 0;         // saturated far beyond any exact X
};

// X written p/q: each a run of digits after an optional sign, q not zero,
// a plus sign dropped.
struct Quotient {
    std::string_view p;
    std::string_view q;
};

// X split into its parts, or why it cannot be.
using Parts = std::variant<Decimal, Quotient, XFault>;

std::string_view leading_digits(std::string_view& text)
{
    std::size_t n = 0;
    while (n < text.size() && is_digit(text[n]))
        ++n;
    const std::string_view digits = text.substr(0, n);
    text.remove_prefix(n);
    return digits;
}

// Takes the sign, + or -, that may lead `text`; whether it was a minus.
bool take_sign(std::string_view& text)
{
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+'))
        text.remove_prefix(1);
    return negative;
}

// `text` without the plus sign that may lead it, which neither GMP nor
// from_chars reads.
std::string_view without_plus(std::string_view text)
{
    return text.substr(text.starts_with('+') ? 1 : 0);
}

std::optional<long> read_exponent(std::string_view text)
{
    const bool negative = take_sign(text);
    if (!all_digits(text))
        return std::nullopt;
    long magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error == std::errc::result_out_of_range)
        magnitude = std::numeric_limits<long>::max() / 2; // saturated
    return negative ? -magnitude : magnitude;
}

std::optional<Decimal> split_decimal(std::string_view text)
{
    Decimal d;
    d.negative = take_sign(text);
    d.whole = leading_digits(text);
    if (text.starts_with('.')) {
        text.remove_prefix(1);
        d.fraction = leading_digits(text);
    }
    if (d.whole.empty() && d.fraction.empty())
        return std::nullopt;
    if (!text.empty()) {
        if (text[0] != 'e' && text[0] != 'E')
            return std::nullopt;
        const auto exponent = read_exponent(text.substr(1));
        if (!exponent)
            return std::nullopt;
        d.exponent = *exponent;
    }
    return d;
}

// A run of digits after an optional sign: p or q of p/q.
bool is_integer(std::string_view text)
{
    take_sign(text);
    return all_digits(text);
}

Parts split_x(std::string_view text)
{
    const auto slash = text.find('/');
    if (slash == std::string_view::npos) {
        const auto decimal = split_decimal(text);
        return decimal ? Parts(*decimal) : Parts(XFault::malformed);
    }
    const std::string_view p = text.substr(0, slash);
    const std::string_view q = text.substr(slash + 1);
    if (!is_integer(p) || !is_integer(q))
        return XFault::malformed;
    const Quotient x{without_plus(p), without_plus(q)};
    if (x.q.find_first_not_of("-0") == std::string_view::npos)
        return XFault::zero_denominator;
    return x;
}

void set_power_of_ten(mpz_ptr to, long power)
{
    mpz_ui_pow_ui(to, 10, static_cast<unsigned long>(power));
}

// The sign of |p| - |q| 10^n.
int compare_with_scaled(mpz_srcptr p, mpz_srcptr q, long n)
{
    BigInteger scaled;
    set_power_of_ten(scaled.get(), n < 0 ? -n : n);
    if (n < 0) {
        mpz_mul(scaled.get(), scaled.get(), p);
        return mpz_cmpabs(scaled.get(), q);
    }
    mpz_mul(scaled.get(), scaled.get(), q);
    return mpz_cmpabs(p, scaled.get());
}

// N of p/q written d.ddd...eN with d not 0, p and q not 0. Their sizes in
// base 10, each exact or one too many, put N at most three below the first
// guess; |p| >= |q| 10^N settles it. Each power of ten is within the
// digits given.
long decimal_exponent(mpz_srcptr p, mpz_srcptr q)
{
    long n =
        static_cast<long>(mpz_sizeinbase(p, 10)) - static_cast<long>(mpz_sizeinbase(q, 10)) + 1;
    while (compare_with_scaled(p, q, n) < 0)
        --n;
    return n;
}

// Whether x 10^scale, not 0, is past the exact domains' bound. Any scale
// past the bound is saturated, far from overflowing here.
bool past_bound(mpq_srcptr x, long scale)
{
    const long n = decimal_exponent(mpq_numref(x), mpq_denref(x)) + scale;
    return n > kMaxExactExponent || n < -kMaxExactExponent;
}

XReading<BigFraction> exact_decimal(const Decimal& d)
{
    BigFraction x;
    const std::string digits = std::string(d.whole) + std::string(d.fraction);
    mpz_set_str(mpq_numref(x.get()), digits.c_str(), 10);
    mpz_set_ui(mpq_denref(x.get()), 1);
    if (mpz_sgn(mpq_numref(x.get())) == 0)
        return x; // zero in any writing
    const long scale = d.exponent - static_cast<long>(d.fraction.size());
    if (past_bound(x.get(), scale))
        return XFault::past_bound;
    // Within the bound, |scale| is at most the bound plus the digits given.
    if (scale >= 0) {
        BigInteger power;
        set_power_of_ten(power.get(), scale);
        mpz_mul(mpq_numref(x.get()), mpq_numref(x.get()), power.get());
    } else {
        set_power_of_ten(mpq_denref(x.get()), -scale);
    }
    if (d.negative)
        mpz_neg(mpq_numref(x.get()), mpq_numref(x.get()));
    mpq_canonicalize(x.get());
    return x;
}

// p/q in lowest terms, the sign moved onto p.
XReading<BigFraction> exact_quotient(const Quotient& x)
{
    BigFraction v;
    mpz_set_str(mpq_numref(v.get()), std::string(x.p).c_str(), 10);
    mpz_set_str(mpq_denref(v.get()), std::string(x.q).c_str(), 10);
    mpq_canonicalize(v.get());
    if (mpq_sgn(v.get()) != 0 && past_bound(v.get(), 0))
        return XFault::past_bound;
    return v;
}

// The texts the float domains print for what no decimal number writes.
template <class Real>
std::optional<Real> non_finite(std::string_view text)
{
    if (text == "inf")
        return std::numeric_limits<Real>::infinity();
    if (text == "-inf")
        return -std::numeric_limits<Real>::infinity();
    if (text == "nan")
        return std::numeric_limits<Real>::quiet_NaN();
    return std::nullopt;
}

// from_chars leaves the value alone out of range; strtod and strtof round
// it to an infinity or a zero as the text asks (the C locale's point is '.').
double round_past_range(const std::string& text, double /*kind*/)
{
    return std::strtod(text.c_str(), nullptr);
}

float round_past_range(const std::string& text, float /*kind*/)
{
    return std::strtof(text.c_str(), nullptr);
}

} // namespace

XReading<BigFraction> read_exact(std::string_view text)
{
    const Parts parts = split_x(text);
    if (const auto* decimal = std::get_if<Decimal>(&parts))
        return exact_decimal(*decimal);
    if (const auto* quotient = std::get_if<Quotient>(&parts))
        return exact_quotient(*quotient);
    return std::get<XFault>(parts);
}

template <class Real>
Real round_decimal(std::string_view text)
{
    Real value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc::result_out_of_range)
        return value;
    return round_past_range(std::string(text), Real{});
}

template <class Real>
XReading<Real> read_rounded(std::string_view text)
{
    if (const auto special = non_finite<Real>(text))
        return *special;
    const Parts parts = split_x(text);
    if (std::holds_alternative<Decimal>(parts))
        return round_decimal<Real>(without_plus(text));
    if (const auto* quotient = std::get_if<Quotient>(&parts))
        return round_decimal<Real>(quotient->p) / round_decimal<Real>(quotient->q);
    return std::get<XFault>(parts);
}

template double round_decimal<double>(std::string_view text);
template float round_decimal<float>(std::string_view text);
template XReading<double> read_rounded<double>(std::string_view text);
template XReading<float> read_rounded<float>(std::string_view text);

} // namespace lagrange::machine
