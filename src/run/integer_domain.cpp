/*
 * Does integer arithmetic on values held as a 64-bit word or as a GMP number. The wide flag tells
 * which of word and big counts, and the other may be stale. Work that could leave the words widens
 * its operand, computes in GMP and settles the result back to a word if it fits.
 */
#include "run/integer_domain.hpp"

#include "common/numbers.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <string>

namespace lagrange::machine {

namespace {

static_assert(sizeof(long) == sizeof(std::int64_t), "GMP's si calls take the words");

void widen(IntegerDomain::Value& v)
{
    if (!v.wide) {
        mpz_set_si(v.big.get_mpz_t(), v.word);
        v.wide = true;
    }
}

// Back to a word when the integer fits in one again.
void settle(IntegerDomain::Value& v)
{
    if (mpz_fits_slong_p(v.big.get_mpz_t())) {
        v.word = mpz_get_si(v.big.get_mpz_t());
        v.wide = false;
    }
}

} // namespace

std::optional<IntegerDomain::Value> IntegerDomain::parse(std::string_view text)
{
    const std::string_view digits = text.substr(text.starts_with('-') ? 1 : 0);
    if (!all_digits(digits))
        return std::nullopt;
    Value v;
    // settle only ever clears the flag, so it is set first.
    v.wide = true;
    mpz_set_str(v.big.get_mpz_t(), std::string(text).c_str(), 10);
    settle(v);
    return v;
}

// Does not settle, so the literal stays wide whatever its size. The digits are copied because
// mpz_set_str needs a terminating null.
void IntegerDomain::load_wide(const Literal& literal)
{
    literal_.wide = true;
    mpz_set_str(literal_.big.get_mpz_t(), std::string(literal.digits()).c_str(), 10);
    if (literal.negative)
        mpz_neg(literal_.big.get_mpz_t(), literal_.big.get_mpz_t());
}

// Covers the least word, whose negation, 9223372036854775808, fits no word; negating that again
// settles back to a word.
void IntegerDomain::exact_negate(Value& a)
{
    widen(a);
    mpz_neg(a.big.get_mpz_t(), a.big.get_mpz_t());
    settle(a);
}

// Both branches truncate toward zero, so -7 / 2 gives -3. For a zero divisor a is left unchanged.
bool IntegerDomain::divide(Value& a, const Value& b)
{
    if (b.wide ? mpz_sgn(b.big.get_mpz_t()) == 0 : b.word == 0)
        return false;
    // The one quotient of two words that leaves them: the least word over -1.
    if (!a.wide && !b.wide && !(a.word == std::numeric_limits<std::int64_t>::min() && b.word == -1))
        a.word /= b.word;
    else
        exact(a, b, Step::divide);
    return true;
}

// The step in GMP, for operands or a result beyond a word.
void IntegerDomain::exact(Value& a, const Value& b, Step step)
{
    widen(a);
    mpz_ptr x = a.big.get_mpz_t();
    mpz_srcptr y = b.big.get_mpz_t();
    // b is const and cannot be widened in place, so its word goes through scratch_, overwritten at
    // each such step.
    if (!b.wide) {
        mpz_set_si(scratch_.get_mpz_t(), b.word);
        y = scratch_.get_mpz_t();
    }
    switch (step) {
    case Step::add:
        mpz_add(x, x, y);
        break;
    case Step::subtract:
        mpz_sub(x, x, y);
        break;
    case Step::multiply:
        mpz_mul(x, x, y);
        break;
    case Step::divide:
        mpz_tdiv_q(x, x, y);
        break;
    }
    settle(a);
}

void IntegerDomain::print(Output& out, const Value& v)
{
    if (!v.wide) {
        // 19 + 3 = 22 bytes, where the longest word, -9223372036854775808, takes 20.
        constexpr std::size_t kRoom = std::numeric_limits<std::uint64_t>::digits10 + 3;
        char* at = out.room(kRoom).data();
        out.advance(std::to_chars(at, at + kRoom, v.word).ptr);
        return;
    }
    // mpz_sizeinbase does not count a sign, so the two extra bytes are for a minus and the
    // terminating null, which advance then leaves out.
    const std::size_t size = mpz_sizeinbase(v.big.get_mpz_t(), 10) + 2;
    char* at = out.room(size).data();
    mpz_get_str(at, 10, v.big.get_mpz_t());
    out.advance(at + std::strlen(at));
}

} // namespace lagrange::machine
