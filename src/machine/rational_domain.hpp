// The rational domain: exact fractions, printed in lowest terms. A value is
// held in two machine words while its numerator fits in 64 signed bits and
// its denominator in 64 unsigned ones, and in GMP beyond (machine/exact.hpp).
// In words a fraction is reduced only when a step would leave the words
// otherwise, and before it is printed or goes to GMP, which holds every
// fraction in lowest terms.
#pragma once

#include <gmp.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "common/numbers.hpp"
#include "machine/exact.hpp"
#include "machine/gathered_sum.hpp"
#include "machine/x_text.hpp"

namespace lagrange::machine {

struct RationalWords {
    std::int64_t num = 0;
    std::uint64_t den = 1; // never 0; not always in lowest terms with num
};

// How words and GMP fractions meet (see exact::WordsOrGmp).
struct RationalTraits {
    using Words = RationalWords;
    using Big = LazyFraction;

    static constexpr std::size_t kWordsRoom = 2 * 20 + 2; // "-9223372036854775808/..."

    static Words from_word(std::int64_t v) { return {v, 1}; }
    static void set(mpq_ptr to, mpq_srcptr from) { mpq_set(to, from); }
    // A sum it gathered is dropped unsettled.
    static void release(Big& x)
    {
        x.drop_sum();
        exact::release(x.get());
    }
    static void widen(mpq_ptr to, const Words& w);
    static bool narrow(Words& to, mpq_srcptr from);
    static char* print_words(char* at, const Words& plain);
};

// The plain steps on words: the fraction's terms as the arithmetic gives
// them, without reducing, when they fit; a is left as it was otherwise. A
// value is reduced only when a step would leave the words otherwise, and
// before it is printed or goes to GMP.
namespace plain {

// a * n/d.
inline bool multiply(RationalWords& a, std::int64_t n, std::uint64_t d)
{
    std::int64_t num;
    std::uint64_t den;
    if (__builtin_mul_overflow(a.num, n, &num) || __builtin_mul_overflow(a.den, d, &den))
        return false;
    a = {num, den};
    return true;
}

// a + n/d: over the shared denominator, or over the product of the two.
inline bool add(RationalWords& a, std::int64_t n, std::uint64_t d)
{
    std::int64_t num;
    if (a.den == d)
        return !__builtin_add_overflow(a.num, n, &num) && (a.num = num, true);
    std::int64_t x;
    std::int64_t y;
    std::uint64_t den;
    if (__builtin_mul_overflow(a.num, d, &x) || __builtin_mul_overflow(n, a.den, &y) ||
        __builtin_add_overflow(x, y, &num) || __builtin_mul_overflow(a.den, d, &den))
        return false;
    a = {num, den};
    return true;
}

} // namespace plain

class RationalDomain : public exact::WordsOrGmp<RationalTraits> {
public:
    // The fewest limbs, in the terms of the smaller operand, at which a
    // sum of two fractions in GMP is gathered (machine/gathered_sum.hpp)
    // rather than added at once; a sum already gathering takes every term.
    static constexpr std::size_t kGatherFrom = 16;

    // Gathering from kGatherFrom limbs on, or as LAGRANGE_GATHER_FROM says:
    // a number of limbs, or "never". The ways give the same bytes, so the
    // tests and the benchmark, which run the tool whole, compare them so.
    RationalDomain();

    // For the tests: gathering from `limbs` on, or never when it is
    // SIZE_MAX, so that both ways can be compared.
    void gather_from(std::size_t limbs) { gather_from_ = limbs; }

    // X as written on the command line, exactly (machine/x_text.hpp).
    static XReading<Value> parse(std::string_view text);

    static void negate(Value& a)
    {
        if (!a.is_big && a.words.num != std::numeric_limits<std::int64_t>::min())
            a.words.num = -a.words.num;
        else
            negate_in_gmp(a);
    }

    // The plain step on words is inline, as a program's steps nearly all
    // take it; the reductions and GMP are calls.
    void add(Value& a, Value& b)
    {
        if (a.is_big || b.is_big || !plain::add(a.words, b.words.num, b.words.den))
            add_reduced(a, b, false);
    }

    void subtract(Value& a, Value& b)
    {
        if (a.is_big || b.is_big || b.words.num == std::numeric_limits<std::int64_t>::min() ||
            !plain::add(a.words, -b.words.num, b.words.den))
            add_reduced(a, b, true);
    }

    void multiply(Value& a, Value& b)
    {
        if (a.is_big || b.is_big || !plain::multiply(a.words, b.words.num, b.words.den))
            multiply_reduced(a, b);
    }

    // False, with a left as it was, when b is zero. a times the reciprocal
    // of b: plainly inline, and otherwise in a call.
    bool divide(Value& a, Value& b)
    {
        if (a.is_big || b.is_big || b.words.num == 0 || !has_reciprocal(b.words) ||
            !plain::multiply(a.words, reciprocal_numerator(b.words), magnitude_of(b.words.num)))
            return divide_otherwise(a, b);
        return true;
    }

private:
    // The reciprocal of a nonzero b has b's terms, swapped, with the sign on
    // the numerator, when b's denominator fits a numerator.
    static bool has_reciprocal(const RationalWords& b)
    {
        return b.den <= std::uint64_t{std::numeric_limits<std::int64_t>::max()};
    }
    static std::int64_t reciprocal_numerator(const RationalWords& b)
    {
        const auto den = static_cast<std::int64_t>(b.den);
        return b.num < 0 ? -den : den;
    }

    [[gnu::noinline]] bool divide_otherwise(Value& a, Value& b);
    // a + b, or a - b when `negate`, and a * b, where the plain step does
    // not fit: in words with the terms reduced, gathered, or in GMP.
    [[gnu::noinline]] void add_reduced(Value& a, Value& b, bool negate);
    [[gnu::noinline]] void multiply_reduced(Value& a, Value& b);

    bool gathers(const Value& a, const Value& b) const;
    void gather(Value& a, Value& b, bool negate);
    // A gathered sum settled, and back in words if they hold it, before
    // the step in GMP reads the value's fraction.
    static void settle(Value& v);

    std::size_t gather_from_ = kGatherFrom;
};

} // namespace lagrange::machine
