#include "machine/exact.hpp"

#include <algorithm>
#include <cstring>
#include <string>

namespace lagrange::machine::exact {

namespace {

// Limbs a value may keep beyond twice its size, and all it keeps once it
// holds nothing still used: enough for a slot to reuse across the usual
// values just past the words without going back to the allocator.
constexpr std::size_t kKeptLimbs = 4;

std::size_t limbs(mpz_srcptr x)
{
    return mpz_size(x);
}

// Grows by half again at least, so that a value that grows a limb at a
// time is moved to a new block only a few times.
void grow_to(mpz_ptr x, std::size_t wanted)
{
    if (capacity_of(x) < wanted)
        mpz_realloc2(x, std::max(wanted, capacity_of(x) + capacity_of(x) / 2) * GMP_NUMB_BITS);
}

void shrink_to(mpz_ptr x, std::size_t most)
{
    if (capacity_of(x) > most)
        mpz_realloc2(x, std::max(limbs(x), std::size_t{1}) * GMP_NUMB_BITS);
}

} // namespace

void set_digits(mpz_ptr to, std::string_view digits, bool negative)
{
    mpz_set_str(to, std::string(digits).c_str(), 10);
    if (negative)
        mpz_neg(to, to);
}

void set_digits(mpq_ptr to, std::string_view digits, bool negative)
{
    set_digits(mpq_numref(to), digits, negative);
    mpz_set_ui(mpq_denref(to), 1);
}

void negate(mpz_ptr x)
{
    mpz_neg(x, x);
}

void negate(mpq_ptr x)
{
    mpq_neg(x, x);
}

// GMP has no call that tells a number's capacity, in limbs; the
// field is part of its public type.
std::size_t capacity_of(mpz_srcptr x)
{
    return static_cast<std::size_t>(x->_mp_alloc);
}

std::size_t capacity_of(mpq_srcptr x)
{
    return capacity_of(mpq_numref(x)) + capacity_of(mpq_denref(x));
}

void step(Step step, mpz_ptr into, mpz_srcptr a, mpz_srcptr b)
{
    switch (step) {
    case Step::add:
        mpz_add(into, a, b);
        break;
    case Step::subtract:
        mpz_sub(into, a, b);
        break;
    case Step::multiply:
        mpz_mul(into, a, b);
        break;
    case Step::divide:
        mpz_tdiv_q(into, a, b);
        break;
    }
}

void step(Step step, mpq_ptr into, mpq_srcptr a, mpq_srcptr b)
{
    switch (step) {
    case Step::add:
        mpq_add(into, a, b);
        break;
    case Step::subtract:
        mpq_sub(into, a, b);
        break;
    case Step::multiply:
        mpq_mul(into, a, b);
        break;
    case Step::divide:
        mpq_div(into, a, b);
        break;
    }
}

// The bounds below are in limbs, each with one to spare: a sum has at most
// one limb more than its larger part, a product as many as both factors,
// and a quotient no more than its dividend.
void reserve_for(Step step, mpz_ptr into, mpz_srcptr a, mpz_srcptr b)
{
    const std::size_t m = limbs(a);
    const std::size_t n = limbs(b);
    switch (step) {
    case Step::add:
    case Step::subtract:
        grow_to(into, std::max(m, n) + 2);
        break;
    case Step::multiply:
        grow_to(into, m + n + 1);
        break;
    case Step::divide:
        grow_to(into, m + 1);
        break;
    }
}

// In lowest terms, n1/d1 and n2/d2 give (n1 d2 + n2 d1) / (d1 d2) for a
// sum, (n1 n2) / (d1 d2) for a product and (n1 d2) / (d1 n2) for a
// quotient, each divided by what its terms share.
void reserve_for(Step step, mpq_ptr into, mpq_srcptr a, mpq_srcptr b)
{
    const std::size_t n1 = limbs(mpq_numref(a));
    const std::size_t d1 = limbs(mpq_denref(a));
    const std::size_t n2 = limbs(mpq_numref(b));
    const std::size_t d2 = limbs(mpq_denref(b));
    const auto num = mpq_numref(into);
    const auto den = mpq_denref(into);
    switch (step) {
    case Step::add:
    case Step::subtract:
        grow_to(num, std::max(n1 + d2, n2 + d1) + 2);
        grow_to(den, d1 + d2 + 1);
        break;
    case Step::multiply:
        grow_to(num, n1 + n2 + 1);
        grow_to(den, d1 + d2 + 1);
        break;
    case Step::divide:
        grow_to(num, n1 + d2 + 1);
        grow_to(den, d1 + n2 + 1);
        break;
    }
}

void trim_storage(mpz_ptr x)
{
    shrink_to(x, 2 * limbs(x) + kKeptLimbs);
}

void trim_storage(mpq_ptr x)
{
    trim_storage(mpq_numref(x));
    trim_storage(mpq_denref(x));
}

void release(mpz_ptr x)
{
    // Only a number that is not 0 holds a limb: GMP gives one to a number
    // that never held any as it sets it, which here, where memory may have
    // just run out, could throw.
    if (mpz_sgn(x) != 0)
        mpz_set_ui(x, 0);
    shrink_to(x, kKeptLimbs);
}

void release(mpq_ptr x)
{
    release(mpq_numref(x));
    release(mpq_denref(x));
}

void print(Output& out, mpz_srcptr x)
{
    char* at = out.room(mpz_sizeinbase(x, 10) + 2).data();
    mpz_get_str(at, 10, x);
    out.advance(at + std::strlen(at));
}

void print(Output& out, mpq_srcptr x)
{
    const std::size_t size =
        mpz_sizeinbase(mpq_numref(x), 10) + mpz_sizeinbase(mpq_denref(x), 10) + 3;
    char* at = out.room(size).data();
    mpq_get_str(at, 10, x);
    out.advance(at + std::strlen(at));
}

} // namespace lagrange::machine::exact
