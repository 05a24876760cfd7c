#include "machine/rational_domain.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <system_error>
#include <utility>

#include "common/numbers.hpp"
#include "machine/x_text.hpp"

namespace lagrange::machine {

namespace {

static_assert(sizeof(long) == sizeof(std::int64_t), "GMP's si and ui calls take the words");

__extension__ using Wide = __int128;
__extension__ using UWide = unsigned __int128;

// The greatest common divisor by Euclid's remainders: a handful of
// divisions where the binary method takes some thirty rounds of shifts and
// subtractions on the terms of a sum of the program's terms.
std::uint64_t gcd(std::uint64_t a, std::uint64_t b)
{
    while (b != 0)
        a = std::exchange(b, a % b);
    return a;
}

// w in lowest terms: a value is reduced only when a step would leave the
// words otherwise, and before it is printed or goes to GMP.
RationalWords lowest_terms(RationalWords w)
{
    const std::uint64_t magnitude = magnitude_of(w.num);
    const std::uint64_t g = gcd(magnitude, w.den); // w.den when w.num is 0
    if (g == 1)
        return w;
    // g > 1 divides the magnitude, so the quotient is at most 2^62.
    const auto reduced = static_cast<std::int64_t>(magnitude / g);
    return {w.num < 0 ? -reduced : reduced, w.den / g};
}

// A word-sized result, if its parts fit: zero always as 0/1.
bool fit(RationalWords& to, Wide num, UWide den)
{
    if (num < std::numeric_limits<std::int64_t>::min() ||
        num > std::numeric_limits<std::int64_t>::max() ||
        den > std::numeric_limits<std::uint64_t>::max())
        return false;
    to.num = static_cast<std::int64_t>(num);
    to.den = num == 0 ? 1 : static_cast<std::uint64_t>(den);
    return true;
}

// n1/d1 * n2/d2 with the two cross factors divided out: exact, and in
// lowest terms when both are, as each numerator then shares no factor with
// its own denominator.
bool multiply_words(RationalWords& to, bool negative, std::uint64_t n1, std::uint64_t d1,
                    std::uint64_t n2, std::uint64_t d2)
{
    if (d2 != 1) {
        const std::uint64_t g = gcd(n1, d2);
        n1 /= g;
        d2 /= g;
    }
    if (d1 != 1) {
        const std::uint64_t g = gcd(n2, d1);
        n2 /= g;
        d1 /= g;
    }
    std::uint64_t num;
    std::uint64_t den;
    if (__builtin_mul_overflow(n1, n2, &num) || __builtin_mul_overflow(d1, d2, &den) ||
        num > exact::kMaxMagnitude - (negative ? 0 : 1))
        return false;
    to.num = static_cast<std::int64_t>(negative ? 0 - num : num);
    to.den = num == 0 ? 1 : den;
    return true;
}

// size % g and size / g, in one word's division where size fits a word,
// as it nearly always does, rather than the runtime's division of 128 bits.
std::uint64_t remainder(UWide size, std::uint64_t g)
{
    if (size >> 64 == 0)
        return static_cast<std::uint64_t>(size) % g;
    return static_cast<std::uint64_t>(size % g);
}

UWide quotient(UWide size, std::uint64_t g)
{
    if (size >> 64 == 0)
        return static_cast<std::uint64_t>(size) / g;
    return size / g;
}

// a + b for b = n/d, the way that keeps the products small: over the gcd g
// of the denominators, then dividing out what the sum shares with g, the
// only factor it can share with the new denominator when both are in
// lowest terms; the sum is exact, and in lowest terms then, either way.
bool add_words(RationalWords& a, Wide n, std::uint64_t d)
{
    const Wide m = a.num;
    const std::uint64_t e = a.den;
    if (e == 1 && d == 1)
        return fit(a, m + n, 1);
    if (d == 1)
        return fit(a, m + n * e, e); // (m + n e)/e keeps gcd(m, e) = 1
    if (e == 1)
        return fit(a, m * d + n, d);
    const std::uint64_t g = gcd(e, d);
    // Each product is under 2^127, so a sum past the 128 bits is past what
    // words hold anyway: the check keeps it from overflowing.
    Wide sum;
    if (__builtin_add_overflow(m * (d / g), n * (e / g), &sum))
        return false;
    if (g == 1)
        return fit(a, sum, UWide{e} * d);
    const UWide size = sum < 0 ? 0 - static_cast<UWide>(sum) : static_cast<UWide>(sum);
    const std::uint64_t common = gcd(remainder(size, g), g);
    if (common == 1)
        return fit(a, sum, UWide{e / g} * d);
    // At most 2^127 / 2 in magnitude, so the quotient keeps its sign.
    const auto reduced = static_cast<Wide>(quotient(size, common));
    return fit(a, sum < 0 ? -reduced : reduced, UWide{e / g} * (d / common));
}

// a * n/d in words in lowest terms. (Dividing out the cross factors before
// reducing saves nothing here: the products that do not fit plainly seldom
// fit with the cross factors alone divided out.)
bool multiply_reduced_words(RationalWords& a, std::int64_t n, std::uint64_t d)
{
    a = lowest_terms(a);
    const RationalWords b = lowest_terms({n, d});
    return multiply_words(a, (a.num < 0) != (b.num < 0), magnitude_of(a.num), a.den,
                          magnitude_of(b.num), b.den);
}

// a + b, or a - b when `negate`, in words where they do not fit plainly:
// over the gcd of the denominators, then once more with both in lowest
// terms.
bool add_reduced_words(RationalWords& a, const RationalWords& b, bool negate)
{
    if (add_words(a, negate ? -Wide{b.num} : Wide{b.num}, b.den))
        return true;
    a = lowest_terms(a);
    const RationalWords r = lowest_terms(b);
    return add_words(a, negate ? -Wide{r.num} : Wide{r.num}, r.den);
}

} // namespace

void RationalTraits::widen(mpq_ptr to, const Words& w)
{
    const Words reduced = lowest_terms(w);
    mpz_set_si(mpq_numref(to), reduced.num);
    mpz_set_ui(mpq_denref(to), reduced.den);
}

bool RationalTraits::narrow(Words& to, mpq_srcptr from)
{
    if (!mpz_fits_slong_p(mpq_numref(from)) || !mpz_fits_ulong_p(mpq_denref(from)))
        return false;
    to.num = mpz_get_si(mpq_numref(from));
    to.den = mpz_get_ui(mpq_denref(from));
    return true;
}

char* RationalTraits::print_words(char* at, const Words& plain)
{
    const Words w = lowest_terms(plain);
    char* const limit = at + kWordsRoom;
    at = std::to_chars(at, limit, w.num).ptr;
    if (w.den != 1) {
        *at++ = '/';
        at = std::to_chars(at, limit, w.den).ptr;
    }
    return at;
}

XReading<RationalDomain::Value> RationalDomain::parse(std::string_view text)
{
    auto exact = read_exact(text);
    if (!exact)
        return exact.fault();
    Value v;
    mpq_swap(v.big.get(), exact->get());
    v.is_big = true;
    move_to_words_if_fits(v);
    return v;
}

void RationalDomain::add_reduced(Value& a, Value& b, bool negate)
{
    if (gathers(a, b))
        gather(a, b, negate);
    else if (a.is_big || b.is_big || !add_reduced_words(a.words, b.words, negate))
        in_gmp(a, b, negate ? exact::Step::subtract : exact::Step::add);
}

void RationalDomain::multiply_reduced(Value& a, Value& b)
{
    settle(a);
    settle(b);
    if (a.is_big || b.is_big || !multiply_reduced_words(a.words, b.words.num, b.words.den))
        in_gmp(a, b, exact::Step::multiply);
}

Division RationalDomain::divide_otherwise(Value& a, Value& b)
{
    settle(a);
    settle(b); // a sum that is 0 is a divisor of 0
    if (b.is_big ? mpq_sgn(b.big.get()) == 0 : b.words.num == 0)
        return Division::by_zero;
    if (a.is_big || b.is_big || !has_reciprocal(b.words) ||
        !multiply_reduced_words(a.words, reciprocal_numerator(b.words), magnitude_of(b.words.num)))
        in_gmp(a, b, exact::Step::divide);
    return Division::done;
}

// A sum that gathers takes every term; two fractions start one when both
// are large enough for the chain's gcds to cost more than the tree.
bool RationalDomain::gathers(const Value& a, const Value& b) const
{
    if (!a.is_big || !b.is_big)
        return (a.is_big && a.big.gathers()) || (b.is_big && b.big.gathers());
    return a.big.gathers() || b.big.gathers() ||
           std::min(a.big.fraction_limbs(), b.big.fraction_limbs()) >= gather_from_;
}

namespace {

// Adds v to `sum`, or takes it away when `negate`; v gives up its limbs.
template <class Value>
void add_to(GatheredSum& sum, Value& v, bool negate)
{
    if (v.is_big && v.big.gathers()) {
        sum.add(*v.big.sum(), negate);
    } else if (v.is_big) {
        sum.add(v.big.get(), negate);
    } else {
        BigFraction widened;
        RationalTraits::widen(widened.get(), v.words);
        sum.add(widened.get(), negate);
    }
}

} // namespace

// The sum is left in a, as every step leaves its result. In a Lagrange
// program the sum that gathers is b, the top of the stack, and the new term
// a: a takes b's sum, which is b's storage to give up.
void RationalDomain::gather(Value& a, Value& b, bool negate)
{
    if (b.is_big && b.big.gathers()) {
        GatheredSum& sum = *b.big.sum();
        if (negate)
            sum.negate(); // a - b as -b + a
        add_to(sum, a, false);
        a.big.swap(b.big);
    } else {
        GatheredSum& sum = a.big.gathers() ? *a.big.sum() : a.big.start_sum();
        add_to(sum, b, negate);
    }
    a.is_big = true;
    RationalTraits::release(b.big);
    b.is_big = false;
}

void RationalDomain::settle(Value& v)
{
    if (v.is_big && v.big.gathers()) {
        v.big.settle();
        move_to_words_if_fits(v);
    }
}

} // namespace lagrange::machine
