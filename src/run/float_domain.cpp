/*
 * Converts between text and doubles, for arithmetic in floating point. Operands given as text go
 * through parse, which refuses what it cannot read, while load_rounded takes a literal already
 * split into sign and digits and leaves the result in literal_. Text too long for a double becomes
 * infinity in a fraction or a literal, but is refused as a plain number.
 */
#include "run/float_domain.hpp"

#include "common/numbers.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace lagrange::machine {

namespace {

// A decimal integer with an optional minus sign, rounded to a double.
std::optional<double> parse_integer(std::string_view text)
{
    const std::string_view digits = text.substr(text.starts_with('-') ? 1 : 0);
    if (!all_digits(digits))
        return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // With only digits to read, out of range can only mean too large. from_chars leaves value at 0
    // then, so infinity is set by hand.
    if (error == std::errc::result_out_of_range)
        value = std::numeric_limits<double>::infinity();
    return text.starts_with('-') ? -value : value;
}

} // namespace

std::optional<double> FloatDomain::parse(std::string_view text)
{
    if (const auto slash = text.find('/'); slash != std::string_view::npos) {
        const auto p = parse_integer(text.substr(0, slash));
        const auto q = parse_integer(text.substr(slash + 1));
        // A q of -0 also compares equal to 0, so 1/-0 is refused like 1/0.
        if (!p || !q || *q == 0)
            return std::nullopt;
        return *p / *q;
    }
    // Numbers only: from_chars would also take the words inf and nan.
    if (text.find_first_not_of("0123456789.eE+-") != std::string_view::npos)
        return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // 5-3 passes the character test but stops from_chars at the minus, so the end is checked too.
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

void FloatDomain::load_rounded(const Literal& literal)
{
    double value = 0;
    const std::string_view digits = literal.digits();
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error == std::errc::result_out_of_range)
        value = std::numeric_limits<double>::infinity();
    literal_ = literal.negative ? -value : value;
}

void FloatDomain::print(Output& out, double v)
{
    // to_chars may write a sign with a NaN, so its text is fixed here.
    if (std::isnan(v)) {
        char* at = out.room(3).data();
        std::copy_n("nan", 3, at);
        out.advance(at + 3);
        return;
    }
    constexpr std::size_t kRoom = 32; // "-2.2250738585072014e-308" and the like
    char* at = out.room(kRoom).data();
    out.advance(std::to_chars(at, at + kRoom, v).ptr);
}

} // namespace lagrange::machine
