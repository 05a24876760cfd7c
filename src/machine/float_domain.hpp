// The float domains: IEEE binary arithmetic as the hardware does it, in
// doubles (float) or singles (float32, as small and embedded machines
// compute), each step rounded to the type; division by zero gives an
// infinity or NaN rather than a fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "common/output.hpp"
#include "machine/domain.hpp"
#include "machine/literal.hpp"
#include "machine/x_text.hpp"

namespace lagrange::machine {

// Every step rounds to its type: none is carried out wider and rounded
// once at the end.
static_assert(__FLT_EVAL_METHOD__ == 0, "float steps round to their own precision");

template <class Float>
class BinaryFloatDomain {
public:
    using Value = Float;

    // X as written on the command line (machine/x_text.hpp), rounded once
    // to the nearest value as a NUM operand with the same digits is; p/q is
    // p divided by q in the type's arithmetic; inf, -inf and nan as printed.
    static XReading<Value> parse(std::string_view text);

    // A NUM operand rounds once to the nearest value, or to an infinity
    // beyond the largest. A word's conversion rounds to nearest already;
    // only digits past a word need reading, straight to the type.
    bool load(const Literal& literal)
    {
        if (!literal.wide) [[likely]] {
            const auto value = static_cast<Float>(literal.magnitude);
            literal_ = literal.negative ? -value : value;
        } else {
            load_rounded(literal);
        }
        return true;
    }
    void push_literal(Value& to) const { to = literal_; }
    // Every integer is a value, if a rounded one.
    static constexpr bool holds_word(std::int64_t /*word*/) { return true; }
    static void push_word(Value& to, std::int64_t word) { to = static_cast<Float>(word); }

    static void copy(Value& to, const Value& from) { to = from; }
    static void discard(Value& /*v*/) {}
    static void swap(Value& a, Value& b) { std::swap(a, b); }
    static void negate(Value& a) { a = -a; }
    static void add(Value& a, const Value& b) { a += b; }
    static void subtract(Value& a, const Value& b) { a -= b; }
    static void multiply(Value& a, const Value& b) { a *= b; }
    static Division divide(Value& a, const Value& b)
    {
        a /= b;
        return Division::done;
    }

    // As to_chars writes it with no format: the fewest characters that read
    // back to the same value, and of those the nearest (in float32, 1/3
    // is 0.33333334); infinities as inf and -inf, and every NaN as nan.
    static void print(Output& out, Value v);

private:
    void load_rounded(const Literal& literal);

    Value literal_ = 0;
};

using FloatDomain = BinaryFloatDomain<double>;
using Float32Domain = BinaryFloatDomain<float>;

extern template class BinaryFloatDomain<double>;
extern template class BinaryFloatDomain<float>;

} // namespace lagrange::machine
