#include "run/rational_domain.hpp"

#include "common/numbers.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <numeric>
#include <string>

namespace lagrange::machine {

namespace {

static_assert(sizeof(long) == sizeof(std::int64_t), "GMP's si and ui calls take the words");

__extension__ using Wide = __int128;
__extension__ using UWide = unsigned __int128;

// A word-sized result, if its parts fit: zero always as 0/1.
bool fit(RationalDomain::Value& to, Wide num, UWide den)
{
    if (num < std::numeric_limits<std::int64_t>::min() ||
        num > std::numeric_limits<std::int64_t>::max() ||
        den > std::numeric_limits<std::uint64_t>::max())
        return false;
    to.num = static_cast<std::int64_t>(num);
    to.den = num == 0 ? 1 : static_cast<std::uint64_t>(den);
    return true;
}

// n1/d1 * n2/d2 with both in lowest terms: each numerator shares no factor
// with its own denominator, so dividing out the two cross factors leaves
// the product in lowest terms.
bool multiply_words(RationalDomain::Value& to, bool negative, std::uint64_t n1, std::uint64_t d1,
                    std::uint64_t n2, std::uint64_t d2)
{
    if (d2 != 1) {
        const std::uint64_t g = std::gcd(n1, d2);
        n1 /= g;
        d2 /= g;
    }
    if (d1 != 1) {
        const std::uint64_t g = std::gcd(n2, d1);
        n2 /= g;
        d1 /= g;
    }
    std::uint64_t num;
    std::uint64_t den;
    if (__builtin_mul_overflow(n1, n2, &num) || __builtin_mul_overflow(d1, d2, &den) ||
        num > RationalDomain::kMaxMagnitude - (negative ? 0 : 1))
        return false;
    to.num = static_cast<std::int64_t>(negative ? 0 - num : num);
    to.den = num == 0 ? 1 : den;
    return true;
}

// a + b for b = n/d, both in lowest terms, the way that keeps the products
// small: over the gcd g of the denominators, then dividing out what the sum
// shares with g, the only factor it can share with the new denominator.
bool add_words(RationalDomain::Value& a, Wide n, std::uint64_t d)
{
    const Wide m = a.num;
    const std::uint64_t e = a.den;
    if (e == 1 && d == 1)
        return fit(a, m + n, 1);
    if (d == 1)
        return fit(a, m + n * e, e); // (m + n e)/e keeps gcd(m, e) = 1
    if (e == 1)
        return fit(a, m * d + n, d);
    const std::uint64_t g = std::gcd(e, d);
    Wide sum;
    if (__builtin_add_overflow(m * (d / g), n * (e / g), &sum))
        return false;
    if (g == 1)
        return fit(a, sum, UWide{e} * d);
    const UWide size = sum < 0 ? 0 - static_cast<UWide>(sum) : static_cast<UWide>(sum);
    const std::uint64_t common = std::gcd(static_cast<std::uint64_t>(size % g), g);
    return fit(a, common == 1 ? sum : sum / common, UWide{e / g} * (d / common));
}

void set_words(mpq_ptr q, const RationalDomain::Value& v)
{
    mpz_set_si(mpq_numref(q), v.num);
    mpz_set_ui(mpq_denref(q), v.den);
}

// Back to words when the fraction fits in them again.
void settle(RationalDomain::Value& v)
{
    mpq_srcptr q = v.big.get_mpq_t();
    if (mpz_fits_slong_p(mpq_numref(q)) && mpz_fits_ulong_p(mpq_denref(q))) {
        v.num = mpz_get_si(mpq_numref(q));
        v.den = mpz_get_ui(mpq_denref(q));
    }
}

} // namespace

std::optional<RationalDomain::Value> RationalDomain::parse(std::string_view text)
{
    const auto slash = text.find('/');
    const std::string_view p = text.substr(0, slash);
    const std::string_view q = slash == std::string_view::npos ? "1" : text.substr(slash + 1);
    if (!all_digits(p.substr(p.starts_with('-') ? 1 : 0)) || !all_digits(q) ||
        q.find_first_not_of('0') == std::string_view::npos)
        return std::nullopt;
    Value v;
    v.den = 0;
    mpq_ptr big = v.big.get_mpq_t();
    mpz_set_str(mpq_numref(big), std::string(p).c_str(), 10);
    mpz_set_str(mpq_denref(big), std::string(q).c_str(), 10);
    mpq_canonicalize(big);
    settle(v);
    return v;
}

void RationalDomain::load_wide(const Literal& literal)
{
    literal_.den = 0;
    mpq_ptr big = literal_.big.get_mpq_t();
    mpz_set_str(mpq_numref(big), std::string(literal.digits()).c_str(), 10);
    if (literal.negative)
        mpz_neg(mpq_numref(big), mpq_numref(big));
    mpz_set_ui(mpq_denref(big), 1);
}

void RationalDomain::negate(Value& a)
{
    if (!a.is_big() && a.num != std::numeric_limits<std::int64_t>::min()) {
        a.num = -a.num;
        return;
    }
    if (!a.is_big()) {
        set_words(a.big.get_mpq_t(), a);
        a.den = 0;
    }
    mpq_neg(a.big.get_mpq_t(), a.big.get_mpq_t());
    settle(a);
}

void RationalDomain::add(Value& a, const Value& b)
{
    if (a.is_big() || b.is_big() || !add_words(a, b.num, b.den))
        exact(a, b, Step::add);
}

void RationalDomain::subtract(Value& a, const Value& b)
{
    if (a.is_big() || b.is_big() || !add_words(a, -Wide{b.num}, b.den))
        exact(a, b, Step::subtract);
}

void RationalDomain::multiply(Value& a, const Value& b)
{
    if (a.is_big() || b.is_big() ||
        !multiply_words(a, (a.num < 0) != (b.num < 0), magnitude_of(a.num), a.den,
                        magnitude_of(b.num), b.den))
        exact(a, b, Step::multiply);
}

bool RationalDomain::divide(Value& a, const Value& b)
{
    if (b.is_big() ? mpq_sgn(b.big.get_mpq_t()) == 0 : b.num == 0)
        return false;
    // a times the reciprocal of b, whose terms are b's own, swapped.
    if (a.is_big() || b.is_big() ||
        !multiply_words(a, (a.num < 0) != (b.num < 0), magnitude_of(a.num), a.den, b.den,
                        magnitude_of(b.num)))
        exact(a, b, Step::divide);
    return true;
}

namespace {

// Grows x's terms, by realloc, to hold any result of x and y: GMP may free
// a destination's block before it has its new one, so memory running out
// there could leave x pointing at a freed block; grown first, x keeps its
// old block if the request fails.
void reserve_for_result(mpq_ptr x, mpq_srcptr y)
{
    const mp_bitcnt_t bits = mpz_sizeinbase(mpq_numref(x), 2) + mpz_sizeinbase(mpq_denref(x), 2) +
                             mpz_sizeinbase(mpq_numref(y), 2) + mpz_sizeinbase(mpq_denref(y), 2) +
                             2 * mp_bitcnt_t{GMP_NUMB_BITS};
    mpz_realloc2(mpq_numref(x), bits);
    mpz_realloc2(mpq_denref(x), bits);
}

} // namespace

// The step in GMP, for operands or a result beyond the words.
void RationalDomain::exact(Value& a, const Value& b, Step step)
{
    mpq_ptr x = a.big.get_mpq_t();
    if (!a.is_big()) {
        set_words(x, a);
        a.den = 0;
    }
    mpq_srcptr y = b.big.get_mpq_t();
    if (!b.is_big()) {
        set_words(scratch_.get_mpq_t(), b);
        y = scratch_.get_mpq_t();
    }
    reserve_for_result(x, y);
    switch (step) {
    case Step::add:
        mpq_add(x, x, y);
        break;
    case Step::subtract:
        mpq_sub(x, x, y);
        break;
    case Step::multiply:
        mpq_mul(x, x, y);
        break;
    case Step::divide:
        mpq_div(x, x, y);
        break;
    }
    settle(a);
}

void RationalDomain::print(Output& out, const Value& v)
{
    if (!v.is_big()) {
        constexpr std::size_t kRoom = 2 * std::numeric_limits<std::uint64_t>::digits10 + 4;
        char* at = out.room(kRoom).data();
        char* const limit = at + kRoom;
        at = std::to_chars(at, limit, v.num).ptr;
        if (v.den != 1) {
            *at++ = '/';
            at = std::to_chars(at, limit, v.den).ptr;
        }
        out.advance(at);
        return;
    }
    mpq_srcptr q = v.big.get_mpq_t();
    const std::size_t size =
        mpz_sizeinbase(mpq_numref(q), 10) + mpz_sizeinbase(mpq_denref(q), 10) + 3;
    char* at = out.room(size).data();
    mpq_get_str(at, 10, q);
    out.advance(at + std::strlen(at));
}

} // namespace lagrange::machine
