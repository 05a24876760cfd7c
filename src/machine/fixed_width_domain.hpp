// The fixed-width domains: two's complement integers of 64 or 32 bits, as
// WebAssembly, the JVM and most hardware compute. ADD, SUB, MUL and INV
// wrap modulo 2^64 or 2^32; DIV truncates toward zero, and faults where
// those machines trap: on a zero divisor, and on the least value divided
// by -1, whose quotient is past the width.
#pragma once

#include <cstdint>
#include <limits>
#include <string_view>
#include <type_traits>

#include "common/numbers.hpp"
#include "common/output.hpp"
#include "machine/domain.hpp"
#include "machine/literal.hpp"
#include "machine/x_text.hpp"

namespace lagrange::machine {

template <class Int>
class FixedWidthDomain {
    static_assert(std::is_same_v<Int, std::int64_t> || std::is_same_v<Int, std::int32_t>);
    using Bits = std::make_unsigned_t<Int>;

public:
    using Value = Int;

    static constexpr Int kLeast = std::numeric_limits<Int>::min();
    static constexpr Int kGreatest = std::numeric_limits<Int>::max();

    // X as written on the command line, if it is a whole number within
    // the width (machine/x_text.hpp): 12, 1e3 and 6/-3 are, 2.5 is not.
    static XReading<Value> parse(std::string_view text);

    // A NUM operand, as WebAssembly's text format reads i32.const and
    // i64.const: any integer from -2^(w-1) to 2^w - 1, the upper half taken
    // as the bit pattern of a negative value (4294967295 is -1 in int32).
    // Past that it is none of the values, as an assembler refuses such a
    // constant. Both ways of reading one, by the general decoder and in
    // place, take it by these two.
    static constexpr bool is_operand(bool negative, std::uint64_t magnitude)
    {
        return magnitude <= (negative ? kLeastMagnitude : kMostBits);
    }
    static constexpr Int operand(bool negative, std::uint64_t magnitude)
    {
        const auto bits = static_cast<Bits>(magnitude);
        return wrap(negative ? Bits{0} - bits : bits);
    }

    bool load(const Literal& literal)
    {
        if (literal.wide || !is_operand(literal.negative, literal.magnitude))
            return false;
        literal_ = operand(literal.negative, literal.magnitude);
        return true;
    }
    void push_literal(Value& to) const { to = literal_; }
    static constexpr bool holds_word(std::int64_t word)
    {
        return is_operand(word < 0, magnitude_of(word));
    }
    static void push_word(Value& to, std::int64_t word)
    {
        to = operand(word < 0, magnitude_of(word));
    }

    static void copy(Value& to, const Value& from) { to = from; }
    static void discard(Value& /*v*/) {}
    static void swap(Value& a, Value& b) { std::swap(a, b); }

    // The steps in unsigned arithmetic, which wraps, where signed
    // arithmetic would overflow.
    static void negate(Value& a) { a = wrap(Bits{0} - static_cast<Bits>(a)); }
    static void add(Value& a, const Value& b)
    {
        a = wrap(static_cast<Bits>(a) + static_cast<Bits>(b));
    }
    static void subtract(Value& a, const Value& b)
    {
        a = wrap(static_cast<Bits>(a) - static_cast<Bits>(b));
    }
    static void multiply(Value& a, const Value& b)
    {
        a = wrap(static_cast<Bits>(a) * static_cast<Bits>(b));
    }

    // C's division truncates toward zero, as the machines' does.
    static Division divide(Value& a, const Value& b)
    {
        if (b == 0) [[unlikely]]
            return Division::by_zero;
        if (a == kLeast && b == -1) [[unlikely]]
            return Division::overflows;
        a /= b;
        return Division::done;
    }

    static void print(Output& out, Value v);

private:
    static constexpr std::uint64_t kLeastMagnitude = magnitude_of(kLeast);
    static constexpr std::uint64_t kMostBits = std::numeric_limits<Bits>::max();

    // Since C++20 the conversion takes the bits modulo 2^width.
    static constexpr Int wrap(Bits bits) { return static_cast<Int>(bits); }

    Value literal_ = 0;
};

using Int64Domain = FixedWidthDomain<std::int64_t>;
using Int32Domain = FixedWidthDomain<std::int32_t>;

} // namespace lagrange::machine
