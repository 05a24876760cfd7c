// The integer domain: integers of any size, where DIV truncates toward
// zero as C does. A value is one machine word while it fits, and a GMP
// integer beyond (machine/exact.hpp).
#pragma once

#include <gmp.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "common/gmp_values.hpp"
#include "machine/domain.hpp"
#include "machine/exact.hpp"
#include "machine/x_text.hpp"

namespace lagrange::machine {

// How words and GMP integers meet (see exact::WordsOrGmp).
struct IntegerTraits {
    using Words = std::int64_t;
    using Big = BigInteger;

    static constexpr std::size_t kWordsRoom = 20; // "-9223372036854775808"

    static Words from_word(std::int64_t v) { return v; }
    static void set(mpz_ptr to, mpz_srcptr from) { mpz_set(to, from); }
    static void release(Big& x) { exact::release(x.get()); }
    static void widen(mpz_ptr to, Words w);
    static bool narrow(Words& to, mpz_srcptr from);
    static char* print_words(char* at, Words w);
};

class IntegerDomain : public exact::WordsOrGmp<IntegerTraits> {
public:
    // X as written on the command line, if it is a whole number
    // (machine/x_text.hpp): 12, 1e3 and 6/3 are, 2.5 is not.
    static XReading<Value> parse(std::string_view text);

    static void negate(Value& a)
    {
        std::int64_t negated;
        if (a.is_big || __builtin_sub_overflow(std::int64_t{0}, a.words, &negated))
            negate_in_gmp(a);
        else
            a.words = negated;
    }

    void add(Value& a, Value& b)
    {
        in_words_or_gmp(a, b, exact::Step::add,
                        [](std::int64_t x, std::int64_t y, std::int64_t* r) {
                            return __builtin_add_overflow(x, y, r);
                        });
    }

    void subtract(Value& a, Value& b)
    {
        in_words_or_gmp(a, b, exact::Step::subtract,
                        [](std::int64_t x, std::int64_t y, std::int64_t* r) {
                            return __builtin_sub_overflow(x, y, r);
                        });
    }

    void multiply(Value& a, Value& b)
    {
        in_words_or_gmp(a, b, exact::Step::multiply,
                        [](std::int64_t x, std::int64_t y, std::int64_t* r) {
                            return __builtin_mul_overflow(x, y, r);
                        });
    }

    // The quotient of two words is inline; the one that leaves them, the
    // least word over -1, and GMP's are calls.
    Division divide(Value& a, Value& b)
    {
        if (a.is_big || b.is_big || b.words == 0 ||
            (a.words == std::numeric_limits<std::int64_t>::min() && b.words == -1))
            return divide_otherwise(a, b);
        a.words /= b.words;
        return Division::done;
    }

private:
    [[gnu::noinline]] Division divide_otherwise(Value& a, Value& b);

    // The step in a word, with `overflows` telling whether the word holds
    // its result; in GMP otherwise.
    template <class Overflows>
    void in_words_or_gmp(Value& a, Value& b, exact::Step step, Overflows overflows)
    {
        std::int64_t result;
        if (a.is_big || b.is_big || overflows(a.words, b.words, &result))
            in_gmp(a, b, step);
        else
            a.words = result;
    }
};

} // namespace lagrange::machine
