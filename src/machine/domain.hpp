// What the machine asks of a domain: its values, read from X and from NUM
// operands, their arithmetic, and their printing. The machine owns the
// stacks and moves values between their slots only through these steps.
#pragma once

#include <concepts>
#include <cstdint>
#include <string_view>

#include "common/output.hpp"
#include "machine/literal.hpp"
#include "machine/x_text.hpp"

namespace lagrange::machine {

// How a DIV went at one X: its quotient, or the fault that left the
// dividend as it was.
enum class Division : std::uint8_t {
    done,
    by_zero,
    overflows,  // the quotient is past the domain's values
    no_inverse, // the divisor has no inverse in the domain
};

// Every step that reads or makes a value is asked of the domain object,
// which holds what a domain is set up with (a modulus), the NUM operand read
// once for every stack, and scratch numbers; a domain whose steps need none
// of that may make them static. Moving values between slots, and printing
// them, needs nothing but the values, and is static.
template <class D>
concept Domain = std::move_constructible<D> && std::default_initializable<typename D::Value> &&
    requires(D& domain, const D& fixed, typename D::Value& a, typename D::Value& b,
             const typename D::Value& c, const Literal& literal, std::int64_t word,
             std::string_view text, Output& out)
{
    // X as written on the command line, or why the domain has no such
    // value.
    {
        fixed.parse(text)
        } -> std::same_as<XReading<typename D::Value>>;
    // A NUM operand, read once and then pushed on each stack; false when
    // the domain has no such value, which is a fault of its program.
    {
        domain.load(literal)
        } -> std::same_as<bool>;
    domain.push_literal(a);
    // Whether an operand that fits a word, as the usual lines have, is one
    // of the domain's values; if so, it is pushed by push_word.
    {
        fixed.holds_word(word)
        } -> std::same_as<bool>;
    domain.push_word(a, word);
    D::copy(a, c);
    D::swap(a, b);
    // a is no longer used: it keeps little memory.
    D::discard(a);
    domain.negate(a);
    // Each step leaves its result in a; b, which the machine
    // discards after the step, may give up its storage to it.
    domain.add(a, b);
    domain.subtract(a, b);
    domain.multiply(a, b);
    {
        domain.divide(a, b)
        } -> std::same_as<Division>;
    D::print(out, c);
};

} // namespace lagrange::machine
