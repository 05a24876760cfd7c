#include "machine/x_text.hpp"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "common/numbers.hpp"

namespace lagrange::machine {

namespace {

// A decimal number: an optional minus sign, digits with an optional point
// among or after them (a digit on at least one side), then an optional
// exponent: e or E, an optional sign, digits.
struct Decimal {
    bool negative = false;
    std::string_view whole;    // the digits before the point
    std::string_view fraction; // the digits after it
    long exponent = 0;         // saturated far beyond any exact X
};

std::string_view leading_digits(std::string_view& text)
{
    std::size_t n = 0;
    while (n < text.size() && is_digit(text[n]))
        ++n;
    const std::string_view digits = text.substr(0, n);
    text.remove_prefix(n);
    return digits;
}

std::optional<long> read_exponent(std::string_view text)
{
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+'))
        text.remove_prefix(1);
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
    d.negative = text.starts_with('-');
    text.remove_prefix(d.negative ? 1 : 0);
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

// An optionally negative run of digits: p or q of p/q.
bool is_integer(std::string_view text)
{
    return all_digits(text.substr(text.starts_with('-') ? 1 : 0));
}

void set_power_of_ten(mpz_ptr to, long power)
{
    mpz_ui_pow_ui(to, 10, static_cast<unsigned long>(power));
}

std::optional<BigFraction> exact_decimal(const Decimal& d)
{
    const long scale = d.exponent - static_cast<long>(d.fraction.size());
    if (scale > kMaxExactExponent || scale < -kMaxExactExponent)
        return std::nullopt;
    BigFraction x;
    const std::string digits = std::string(d.whole) + std::string(d.fraction);
    mpz_set_str(mpq_numref(x.get()), digits.c_str(), 10);
    mpz_set_ui(mpq_denref(x.get()), 1);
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

} // namespace

std::optional<BigFraction> read_exact(std::string_view text)
{
    const auto slash = text.find('/');
    if (slash == std::string_view::npos) {
        const auto decimal = split_decimal(text);
        return decimal ? exact_decimal(*decimal) : std::nullopt;
    }
    const std::string p(text.substr(0, slash));
    const std::string q(text.substr(slash + 1));
    if (!is_integer(p) || !all_digits(q) || q.find_first_not_of('0') == std::string::npos)
        return std::nullopt;
    BigFraction x;
    mpz_set_str(mpq_numref(x.get()), p.c_str(), 10);
    mpz_set_str(mpq_denref(x.get()), q.c_str(), 10);
    mpq_canonicalize(x.get());
    return x;
}

std::optional<double> read_double(std::string_view text)
{
    const auto slash = text.find('/');
    if (slash == std::string_view::npos) {
        if (!split_decimal(text))
            return std::nullopt;
        return round_decimal(text);
    }
    const std::string_view p = text.substr(0, slash);
    const std::string_view q = text.substr(slash + 1);
    if (!is_integer(p) || !all_digits(q) || q.find_first_not_of('0') == std::string_view::npos)
        return std::nullopt;
    return round_decimal(p) / round_decimal(q);
}

double round_decimal(std::string_view text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc::result_out_of_range)
        return value;
    // from_chars leaves the value alone out of range; strtod rounds it to an
    // infinity or a zero as the text asks (the C locale's point is '.').
    return std::strtod(std::string(text).c_str(), nullptr);
}

} // namespace lagrange::machine
