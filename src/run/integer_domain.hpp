// The integer domain: integers of any size, where DIV truncates toward
// zero as C does. A value is one machine word while it fits; only the
// operation that overflows it turns it into a GMP integer, and it comes
// back to a word as soon as it fits again.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/output.hpp"
#include "run/instruction.hpp"

namespace lagrange::machine {

class IntegerDomain {
public:
    // The largest magnitude of a word: that of the least negative one.
    static constexpr std::uint64_t kMaxMagnitude = std::uint64_t{1} << 63;

    struct Value {
        std::int64_t word = 0;
        bool wide = false; // whether the value is `big` instead
        mpz_class big;     // kept with its slot, so its limbs are reused
    };

    // X as written on the command line: an integer.
    static std::optional<Value> parse(std::string_view text);

    void load(const Literal& literal)
    {
        if (!literal.wide && literal.magnitude <= kMaxMagnitude - (literal.negative ? 0 : 1)) {
            literal_.word = static_cast<std::int64_t>(literal.negative ? 0 - literal.magnitude
                                                                       : literal.magnitude);
            literal_.wide = false;
        } else {
            load_wide(literal);
        }
    }
    void push_literal(Value& to) const { copy(to, literal_); }

    static void copy(Value& to, const Value& from)
    {
        to.word = from.word;
        to.wide = from.wide;
        if (from.wide)
            to.big = from.big;
    }

    static void swap(Value& a, Value& b)
    {
        std::swap(a.word, b.word);
        std::swap(a.wide, b.wide);
        if (a.wide || b.wide)
            a.big.swap(b.big);
    }

    static void negate(Value& a)
    {
        std::int64_t negated;
        if (a.wide || __builtin_sub_overflow(std::int64_t{0}, a.word, &negated))
            exact_negate(a);
        else
            a.word = negated;
    }

    void add(Value& a, const Value& b)
    {
        std::int64_t sum;
        if (a.wide || b.wide || __builtin_add_overflow(a.word, b.word, &sum))
            exact(a, b, Step::add);
        else
            a.word = sum;
    }

    void subtract(Value& a, const Value& b)
    {
        std::int64_t difference;
        if (a.wide || b.wide || __builtin_sub_overflow(a.word, b.word, &difference))
            exact(a, b, Step::subtract);
        else
            a.word = difference;
    }

    void multiply(Value& a, const Value& b)
    {
        std::int64_t product;
        if (a.wide || b.wide || __builtin_mul_overflow(a.word, b.word, &product))
            exact(a, b, Step::multiply);
        else
            a.word = product;
    }

    // False, with a left as it was, when b is zero.
    bool divide(Value& a, const Value& b);

    static void print(Output& out, const Value& v);

private:
    void load_wide(const Literal& literal);
    enum class Step { add, subtract, multiply, divide };
    static void exact_negate(Value& a);
    void exact(Value& a, const Value& b, Step step);

    Value literal_;
    mpz_class scratch_; // a word-sized operand, as a GMP integer
};

} // namespace lagrange::machine
