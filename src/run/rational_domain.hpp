// The rational domain: exact fractions in lowest terms. A value is held in
// two machine words while its numerator fits in 64 signed bits and its
// denominator in 64 unsigned ones, which is where nearly every value of a
// program stays; only the operation that leaves that range turns it into a
// GMP fraction, and it comes back to words as soon as it fits again.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/output.hpp"
#include "run/instruction.hpp"

namespace lagrange::machine {

class RationalDomain {
public:
    // The largest magnitude of a word: that of the least negative one.
    static constexpr std::uint64_t kMaxMagnitude = std::uint64_t{1} << 63;

    struct Value {
        std::int64_t num = 0;
        std::uint64_t den = 1; // 0 when the value is `big`
        mpq_class big;         // kept with its slot, so its limbs are reused

        bool is_big() const { return den == 0; }
    };

    // X as written on the command line: an integer, or p/q with q not 0.
    static std::optional<Value> parse(std::string_view text);

    // Reads a NUM operand once, for every stack that pushes it.
    void load(const Literal& literal)
    {
        if (!literal.wide && literal.magnitude <= kMaxMagnitude - (literal.negative ? 0 : 1)) {
            literal_.num = static_cast<std::int64_t>(literal.negative ? 0 - literal.magnitude
                                                                      : literal.magnitude);
            literal_.den = 1;
        } else {
            load_wide(literal);
        }
    }
    void push_literal(Value& to) const { copy(to, literal_); }

    static void copy(Value& to, const Value& from)
    {
        to.num = from.num;
        to.den = from.den;
        if (from.is_big())
            to.big = from.big;
    }

    static void swap(Value& a, Value& b)
    {
        std::swap(a.num, b.num);
        std::swap(a.den, b.den);
        if (a.is_big() || b.is_big())
            a.big.swap(b.big);
    }

    static void negate(Value& a);
    void add(Value& a, const Value& b);
    void subtract(Value& a, const Value& b);
    void multiply(Value& a, const Value& b);
    // False, with a left as it was, when b is zero.
    bool divide(Value& a, const Value& b);

    static void print(Output& out, const Value& v);

private:
    void load_wide(const Literal& literal);
    enum class Step { add, subtract, multiply, divide };
    void exact(Value& a, const Value& b, Step step);

    Value literal_;
    mpq_class scratch_; // a word-sized operand, as a fraction
};

} // namespace lagrange::machine
