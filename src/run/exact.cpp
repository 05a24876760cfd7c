#include "run/exact.hpp"

#include <algorithm>
#include <cstring>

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

// GMP has no call that tells how many limbs a number holds room for; the
// field is part of its public type.
std::size_t room_of(mpz_srcptr x)
{
    return static_cast<std::size_t>(x->_mp_alloc);
}

void grow_to(mpz_ptr x, std::size_t wanted)
{
    if (room_of(x) < wanted)
        mpz_realloc2(x, wanted * GMP_NUMB_BITS);
}

void shrink_to(mpz_ptr x, std::size_t most)
{
    if (room_of(x) > most)
        mpz_realloc2(x, std::max(limbs(x), std::size_t{1}) * GMP_NUMB_BITS);
}

} // namespace

void step(Step step, mpz_ptr x, mpz_srcptr y)
{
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
}

void step(Step step, mpq_ptr x, mpq_srcptr y)
{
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
}

// The bounds below are in limbs, each with one to spare: a sum has at most
// one limb more than its larger part, a product as many as both factors,
// and a quotient no more than its dividend.
void reserve_for(Step step, mpz_ptr x, mpz_srcptr y)
{
    const std::size_t a = limbs(x);
    const std::size_t b = limbs(y);
    switch (step) {
    case Step::add:
    case Step::subtract:
        grow_to(x, std::max(a, b) + 2);
        break;
    case Step::multiply:
        grow_to(x, a + b + 1);
        break;
    case Step::divide:
        grow_to(x, a + 1);
        break;
    }
}

// In lowest terms, n1/d1 and n2/d2 give (n1 d2 + n2 d1) / (d1 d2) for a
// sum, (n1 n2) / (d1 d2) for a product and (n1 d2) / (d1 n2) for a
// quotient, each divided by what its terms share.
void reserve_for(Step step, mpq_ptr x, mpq_srcptr y)
{
    const std::size_t n1 = limbs(mpq_numref(x));
    const std::size_t d1 = limbs(mpq_denref(x));
    const std::size_t n2 = limbs(mpq_numref(y));
    const std::size_t d2 = limbs(mpq_denref(y));
    switch (step) {
    case Step::add:
    case Step::subtract:
        grow_to(mpq_numref(x), std::max(n1 + d2, n2 + d1) + 2);
        grow_to(mpq_denref(x), d1 + d2 + 1);
        break;
    case Step::multiply:
        grow_to(mpq_numref(x), n1 + n2 + 1);
        grow_to(mpq_denref(x), d1 + d2 + 1);
        break;
    case Step::divide:
        grow_to(mpq_numref(x), n1 + d2 + 1);
        grow_to(mpq_denref(x), d1 + n2 + 1);
        break;
    }
}

void keep_in_step(mpz_ptr x)
{
    shrink_to(x, 2 * limbs(x) + kKeptLimbs);
}

void keep_in_step(mpq_ptr x)
{
    keep_in_step(mpq_numref(x));
    keep_in_step(mpq_denref(x));
}

void release(mpz_ptr x)
{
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
