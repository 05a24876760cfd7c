// The modular domains: residues modulo an integer M of at least 2, printed
// from 0 to M - 1, as stack machines over prime fields compute. NUM v is v
// modulo M; INV, ADD, SUB and MUL are those of the residues; DIV multiplies
// by the divisor's inverse, and faults on a divisor that has none: 0, or,
// for a composite M, one that shares a factor with it.
//
// A modulus below 2^64 holds its residues in words, and its steps never go
// through GMP; a larger one holds them in GMP integers.
#pragma once

#include <gmp.h>

#include <cstdint>
#include <string_view>
#include <utility>

#include "common/gmp_values.hpp"
#include "common/output.hpp"
#include "machine/domain.hpp"
#include "machine/literal.hpp"
#include "machine/x_text.hpp"

namespace lagrange::machine {

// X modulo `modulus`: p/q as p times the inverse of q, or why it is none.
XReading<BigInteger> read_residue(std::string_view text, mpz_srcptr modulus);

// The steps on residues in words, each a and b below m.
namespace mod_words {

inline std::uint64_t add(std::uint64_t a, std::uint64_t b, std::uint64_t m)
{
    std::uint64_t sum;
    // Past 2^64, the sum wraps, and taking m away wraps it back.
    if (__builtin_add_overflow(a, b, &sum) || sum >= m)
        sum -= m;
    return sum;
}

inline std::uint64_t subtract(std::uint64_t a, std::uint64_t b, std::uint64_t m)
{
    return a >= b ? a - b : a - b + m; // the difference wraps, and m wraps it back
}

inline std::uint64_t negate(std::uint64_t a, std::uint64_t m)
{
    return a == 0 ? 0 : m - a;
}

__extension__ using UWide = unsigned __int128;

// The remainder of a product of two residues, below m 2^64, by m. Its high
// word is below m, so the quotient fits a word, and x86-64's one division
// of 128 bits by 64 gives the remainder, where the general remainder of 128
// bits is a call some twenty instructions long.
inline std::uint64_t remainder(UWide product, std::uint64_t m)
{
#if defined(__x86_64__)
    std::uint64_t quotient;
    std::uint64_t rest;
    asm("divq %4"
        : "=a"(quotient), "=d"(rest)
        : "a"(static_cast<std::uint64_t>(product)), "d"(static_cast<std::uint64_t>(product >> 64)),
          "rm"(m)
        : "cc");
    return rest;
#else
    return static_cast<std::uint64_t>(product % m);
#endif
}

// a b modulo m, through the product's 128 bits.
inline std::uint64_t multiply(std::uint64_t a, std::uint64_t b, std::uint64_t m)
{
    return remainder(UWide{a} * b, m);
}

// The inverse of b, not 0, modulo m, or 0 when b shares a factor with m.
std::uint64_t inverse(std::uint64_t b, std::uint64_t m);

// A signed word modulo m.
inline std::uint64_t reduce(std::int64_t word, std::uint64_t m)
{
    const auto magnitude =
        word < 0 ? 0 - static_cast<std::uint64_t>(word) : static_cast<std::uint64_t>(word);
    const std::uint64_t residue = magnitude < m ? magnitude : magnitude % m;
    return word < 0 ? negate(residue, m) : residue;
}

} // namespace mod_words

// Residues modulo M below 2^64, in words.
class ModularWordDomain {
public:
    using Value = std::uint64_t;

    explicit ModularWordDomain(std::uint64_t modulus);

    // X modulo M, as read_residue reads it.
    XReading<Value> parse(std::string_view text) const;

    // Every integer is a value: the operand modulo M. A long one is reduced
    // as its digits come, a word's worth at a time.
    bool load(const Literal& literal);
    void push_literal(Value& to) const { to = literal_; }
    static constexpr bool holds_word(std::int64_t /*word*/) { return true; }
    void push_word(Value& to, std::int64_t word) const { to = mod_words::reduce(word, m_); }

    static void copy(Value& to, const Value& from) { to = from; }
    static void discard(Value& /*v*/) {}
    static void swap(Value& a, Value& b) { std::swap(a, b); }
    void negate(Value& a) const { a = mod_words::negate(a, m_); }
    void add(Value& a, const Value& b) const { a = mod_words::add(a, b, m_); }
    void subtract(Value& a, const Value& b) const { a = mod_words::subtract(a, b, m_); }
    void multiply(Value& a, const Value& b) const { a = mod_words::multiply(a, b, m_); }

    // The inverse is a call: a program divides far less often than it
    // multiplies.
    Division divide(Value& a, const Value& b) const
    {
        if (b == 0) [[unlikely]]
            return Division::by_zero;
        const std::uint64_t inverse = mod_words::inverse(b, m_);
        if (inverse == 0) [[unlikely]]
            return Division::no_inverse;
        a = mod_words::multiply(a, inverse, m_);
        return Division::done;
    }

    static void print(Output& out, Value v);

private:
    std::uint64_t m_;
    std::uint64_t chunk_scale_; // 10^19 modulo M: a word's worth of digits
    Value literal_ = 0;
};

// Residues modulo M of 2^64 or more, in GMP integers, each below M: a slot
// keeps M's size, which its values never pass.
class ModularBigDomain {
public:
    using Value = BigInteger;

    explicit ModularBigDomain(BigInteger modulus) : m_(std::move(modulus)) {}

    XReading<Value> parse(std::string_view text) const { return read_residue(text, m_.get()); }

    bool load(const Literal& literal);
    void push_literal(Value& to) const { copy(to, literal_); }
    static constexpr bool holds_word(std::int64_t /*word*/) { return true; }
    // A word is below M, and a negative one needs M added once.
    void push_word(Value& to, std::int64_t word) const;

    static void copy(Value& to, const Value& from);
    static void discard(Value& /*v*/) {}
    static void swap(Value& a, Value& b) { a.swap(b); }
    void negate(Value& a) const;
    void add(Value& a, const Value& b) const;
    void subtract(Value& a, const Value& b) const;
    void multiply(Value& a, const Value& b) const;
    Division divide(Value& a, const Value& b);

    static void print(Output& out, const Value& v);

private:
    BigInteger m_;
    Value literal_;
    BigInteger inverse_; // scratch for DIV
};

} // namespace lagrange::machine
