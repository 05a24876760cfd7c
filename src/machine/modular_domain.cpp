#include "machine/modular_domain.hpp"

#include <charconv>
#include <cstddef>

#include "machine/exact.hpp"
#include "machine/x_text.hpp"

namespace lagrange::machine {

static_assert(sizeof(long) == sizeof(std::int64_t), "GMP's si and ui calls take the words");

XReading<BigInteger> read_residue(std::string_view text, mpz_srcptr modulus)
{
    const auto exact = read_exact(text);
    if (!exact)
        return exact.fault();
    BigInteger residue;
    if (mpz_invert(residue.get(), mpq_denref(exact->get()), modulus) == 0)
        return XFault::no_inverse;
    mpz_mul(residue.get(), residue.get(), mpq_numref(exact->get()));
    mpz_mod(residue.get(), residue.get(), modulus);
    return residue;
}

namespace mod_words {

// Euclid's remainders, each with its coefficient of b beside it: their
// magnitudes alone are kept, as the signs alternate, two steps a round so
// that each step knows its sign; none passes m.
std::uint64_t inverse(std::uint64_t b, std::uint64_t m)
{
    std::uint64_t r0 = m; // the coefficient of r0 is -t0
    std::uint64_t r1 = b; // and that of r1 is t1
    std::uint64_t t0 = 0;
    std::uint64_t t1 = 1;
    for (;;) {
        if (r1 == 0)
            return r0 == 1 ? m - t0 : 0;
        std::uint64_t q = r0 / r1;
        r0 -= q * r1;
        t0 += q * t1;
        if (r0 == 0)
            return r1 == 1 ? t1 : 0;
        q = r1 / r0;
        r1 -= q * r0;
        t1 += q * t0;
    }
}

} // namespace mod_words

namespace {

// The most decimal digits a word always holds.
constexpr std::size_t kChunkDigits = 19;

std::uint64_t chunk_value(std::string_view digits)
{
    std::uint64_t value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

std::uint64_t power_of_ten(std::size_t exponent, std::uint64_t m)
{
    std::uint64_t power = 1 % m;
    for (std::size_t k = 0; k < exponent; ++k)
        power = mod_words::multiply(power, 10, m);
    return power;
}

} // namespace

ModularWordDomain::ModularWordDomain(std::uint64_t modulus)
    : m_(modulus), chunk_scale_(power_of_ten(kChunkDigits, modulus))
{
}

XReading<std::uint64_t> ModularWordDomain::parse(std::string_view text) const
{
    BigInteger modulus;
    mpz_set_ui(modulus.get(), m_);
    auto residue = read_residue(text, modulus.get());
    if (!residue)
        return residue.fault();
    return mpz_get_ui(residue->get());
}

// The digits by Horner's rule a word's worth at a time, the first chunk
// taking what is left over, so that the others are whole.
bool ModularWordDomain::load(const Literal& literal)
{
    std::uint64_t residue = 0;
    if (!literal.wide) {
        residue = literal.magnitude % m_;
    } else {
        std::string_view digits = literal.digits();
        const std::size_t first = digits.size() % kChunkDigits;
        residue = chunk_value(digits.substr(0, first)) % m_;
        for (digits.remove_prefix(first); !digits.empty(); digits.remove_prefix(kChunkDigits)) {
            residue = mod_words::multiply(residue, chunk_scale_, m_);
            residue = mod_words::add(residue, chunk_value(digits.substr(0, kChunkDigits)) % m_, m_);
        }
    }
    literal_ = literal.negative ? mod_words::negate(residue, m_) : residue;
    return true;
}

void ModularWordDomain::print(Output& out, std::uint64_t v)
{
    constexpr std::size_t kRoom = 20; // "18446744073709551614"
    char* at = out.room(kRoom).data();
    out.advance(std::to_chars(at, at + kRoom, v).ptr);
}

bool ModularBigDomain::load(const Literal& literal)
{
    exact::set_digits(literal_.get(), literal.digits(), literal.negative);
    mpz_mod(literal_.get(), literal_.get(), m_.get());
    return true;
}

// Each step first gives its result the limbs it may need (exact.hpp says
// why): a residue's, or those of a sum or product of two.
void ModularBigDomain::copy(Value& to, const Value& from)
{
    exact::reserve_for(exact::Step::add, to.get(), from.get(), from.get());
    mpz_set(to.get(), from.get());
}

void ModularBigDomain::push_word(Value& to, std::int64_t word) const
{
    exact::reserve_for(exact::Step::add, to.get(), m_.get(), m_.get());
    mpz_set_si(to.get(), word);
    if (word < 0)
        mpz_add(to.get(), to.get(), m_.get());
}

void ModularBigDomain::negate(Value& a) const
{
    exact::reserve_for(exact::Step::subtract, a.get(), m_.get(), a.get());
    if (mpz_sgn(a.get()) != 0)
        mpz_sub(a.get(), m_.get(), a.get());
}

void ModularBigDomain::add(Value& a, const Value& b) const
{
    exact::reserve_for(exact::Step::add, a.get(), a.get(), b.get());
    mpz_add(a.get(), a.get(), b.get());
    if (mpz_cmp(a.get(), m_.get()) >= 0)
        mpz_sub(a.get(), a.get(), m_.get());
}

void ModularBigDomain::subtract(Value& a, const Value& b) const
{
    exact::reserve_for(exact::Step::add, a.get(), a.get(), m_.get());
    mpz_sub(a.get(), a.get(), b.get());
    if (mpz_sgn(a.get()) < 0)
        mpz_add(a.get(), a.get(), m_.get());
}

void ModularBigDomain::multiply(Value& a, const Value& b) const
{
    exact::reserve_for(exact::Step::multiply, a.get(), a.get(), b.get());
    mpz_mul(a.get(), a.get(), b.get());
    mpz_tdiv_r(a.get(), a.get(), m_.get());
}

Division ModularBigDomain::divide(Value& a, const Value& b)
{
    if (mpz_sgn(b.get()) == 0)
        return Division::by_zero;
    if (mpz_invert(inverse_.get(), b.get(), m_.get()) == 0)
        return Division::no_inverse;
    multiply(a, inverse_);
    return Division::done;
}

void ModularBigDomain::print(Output& out, const Value& v)
{
    exact::print(out, v.get());
}

} // namespace lagrange::machine
