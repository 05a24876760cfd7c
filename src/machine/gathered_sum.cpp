#include "machine/gathered_sum.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "machine/exact.hpp"

namespace lagrange::machine {

namespace {

__extension__ using UWide = unsigned __int128;

// Grows x, before GMP writes a result there, so that GMP never frees its
// block before it has the new one (see exact::reserve_for).
void reserve(mpz_ptr x, std::size_t limbs)
{
    if (exact::capacity_of(x) < limbs)
        mpz_realloc2(x, limbs * GMP_NUMB_BITS);
}

// The 128 bits of x from bit `shift` up, read from its limbs (0 past its
// top).
UWide bits_from(mpz_srcptr x, std::size_t shift)
{
    static_assert(GMP_NUMB_BITS == 64, "a limb is a word");
    const auto limb = [x, at = shift / 64](std::size_t i) {
        return mpz_getlimbn(x, static_cast<mp_size_t>(at + i));
    };
    const unsigned bit = shift % 64;
    if (bit == 0)
        return UWide{limb(1)} << 64 | limb(0);
    const std::uint64_t low = limb(0) >> bit | limb(1) << (64 - bit);
    const std::uint64_t high = limb(1) >> bit | limb(2) << (64 - bit);
    return UWide{high} << 64 | low;
}

// d1 / d2 = a / b in lowest terms, when a and b are small.
struct Ratio {
    std::uint64_t a;
    std::uint64_t b;
};

// The largest term of a ratio that a merge looks for.
constexpr std::uint64_t kSmallTerm = std::uint64_t{1} << 32;

// d1 / d2 when it is a ratio of small numbers. Such a ratio is a
// convergent of the ratio of the two tops (their 128 bits from one bit on,
// exact under 128 bits, over 95 bits each otherwise), by Legendre's bound,
// and the first whose remainder is within the truncation's noise, under
// max(p, q); that one candidate is checked exactly.
std::optional<Ratio> small_ratio(mpz_srcptr d1, mpz_srcptr d2)
{
    const std::size_t s1 = mpz_size(d1);
    const std::size_t s2 = mpz_size(d2);
    if (std::max(s1, s2) - std::min(s1, s2) > 1)
        return std::nullopt; // a ratio under 2^32 spans at most one limb
    const std::size_t bits = std::max(mpz_sizeinbase(d1, 2), mpz_sizeinbase(d2, 2));
    const std::size_t shift = bits > 128 ? bits - 128 : 0;
    UWide x = bits_from(d1, shift);
    UWide y = bits_from(d2, shift);
    // Convergents p/q of x / y: p1/q1 the latest, p0/q0 the one before.
    UWide p0 = 0, p1 = 1, q0 = 1, q1 = 0;
    while (y != 0) {
        const UWide c = x / y;
        const UWide p = c * p1 + p0;
        const UWide q = c * q1 + q0;
        if (c > kSmallTerm || p > kSmallTerm || q > kSmallTerm)
            return std::nullopt;
        p0 = std::exchange(p1, p);
        q0 = std::exchange(q1, q);
        x = std::exchange(y, x - c * y);
        if (y <= std::max(p, q))
            break; // |top1 q - top2 p| is y: p/q is the one candidate
    }
    const Ratio ratio{static_cast<std::uint64_t>(p1), static_cast<std::uint64_t>(q1)};
    if (ratio.a == 1 && ratio.b == 1)
        return mpz_cmp(d1, d2) == 0 ? std::optional(ratio) : std::nullopt;
    BigInteger left;
    BigInteger right;
    mpz_mul_ui(left.get(), d1, ratio.b);
    mpz_mul_ui(right.get(), d2, ratio.a);
    return mpz_cmp(left.get(), right.get()) == 0 ? std::optional(ratio) : std::nullopt;
}

} // namespace

std::size_t GatheredSum::Partial::limbs() const
{
    return mpz_size(num.get()) + mpz_size(den.get());
}

void GatheredSum::add(mpq_ptr term, bool negate)
{
    Partial partial; // before the term gives up its limbs
    mpz_swap(partial.num.get(), mpq_numref(term));
    mpz_swap(partial.den.get(), mpq_denref(term));
    if (negate)
        mpz_neg(partial.num.get(), partial.num.get());
    scale_ = std::max(scale_, partial.limbs());
    push(std::move(partial));
    keep_in_step();
}

void GatheredSum::add(GatheredSum& other, bool negate)
{
    if (negate)
        other.negate();
    partials_.reserve(partials_.size() + other.partials_.size());
    for (Partial& partial : other.partials_)
        push(std::move(partial));
    scale_ = std::max(scale_, other.scale_);
    other.partials_.clear();
    other.limbs_ = 0;
    other.scale_ = 0;
    keep_in_step();
}

void GatheredSum::negate()
{
    for (Partial& partial : partials_)
        mpz_neg(partial.num.get(), partial.num.get());
}

void GatheredSum::push(Partial&& partial)
{
    limbs_ += partial.limbs();
    partials_.push_back(std::move(partial));
    carry();
}

void GatheredSum::carry()
{
    while (partials_.size() > 1 &&
           partials_[partials_.size() - 2].limbs() <= partials_.back().limbs())
        merge_last();
}

// n1/d1 + n2/d2 over d1 b when d1/d2 = a/b is small, else over d1 d2,
// unreduced either way: the sum is reduced when it is settled, or when it
// has grown too far.
void GatheredSum::merge_last()
{
    Partial& x = partials_[partials_.size() - 2];
    const Partial& y = partials_.back();
    const auto n1 = x.num.get();
    const auto d1 = x.den.get();
    const auto n2 = y.num.get();
    const auto d2 = y.den.get();
    limbs_ -= x.limbs() + y.limbs();
    BigInteger num;
    BigInteger den;
    if (const auto ratio = small_ratio(d1, d2)) {
        reserve(num.get(), std::max(mpz_size(n1), mpz_size(n2)) + 2);
        reserve(den.get(), mpz_size(d1) + 1);
        mpz_mul_ui(num.get(), n1, ratio->b);
        mpz_addmul_ui(num.get(), n2, ratio->a);
        mpz_mul_ui(den.get(), d1, ratio->b);
    } else {
        reserve(num.get(), std::max(mpz_size(n1) + mpz_size(d2), mpz_size(n2) + mpz_size(d1)) + 1);
        reserve(den.get(), mpz_size(d1) + mpz_size(d2));
        mpz_mul(num.get(), n1, d2);
        mpz_addmul(num.get(), n2, d1);
        mpz_mul(den.get(), d1, d2);
    }
    x.num.swap(num);
    x.den.swap(den);
    partials_.pop_back();
    limbs_ += x.limbs();
}

void GatheredSum::keep_in_step()
{
    if (limbs_ > kGrowth * scale_)
        reduce();
}

void GatheredSum::reduce()
{
    while (partials_.size() > 1)
        merge_last();
    Partial& sum = partials_.back();
    const auto num = sum.num.get();
    const auto den = sum.den.get();
    BigInteger common;
    mpz_gcd(common.get(), num, den);
    if (mpz_cmp_ui(common.get(), 1) != 0) {
        mpz_divexact(num, num, common.get());
        mpz_divexact(den, den, common.get());
    }
    limbs_ = scale_ = sum.limbs();
}

void GatheredSum::settle_into(mpq_ptr to)
{
    reduce();
    Partial& sum = partials_.back();
    mpz_swap(mpq_numref(to), sum.num.get());
    mpz_swap(mpq_denref(to), sum.den.get());
    partials_.clear();
    limbs_ = scale_ = 0;
    exact::trim_storage(to);
}

LazyFraction::LazyFraction() = default;
LazyFraction::LazyFraction(LazyFraction&& other) noexcept
{
    swap(other);
}
LazyFraction& LazyFraction::operator=(LazyFraction&& other) noexcept
{
    swap(other);
    return *this;
}
LazyFraction::~LazyFraction() = default;

GatheredSum& LazyFraction::start_sum()
{
    auto sum = std::make_unique<GatheredSum>();
    sum->add(value_.get(), false);
    sum_ = std::move(sum);
    return *sum_;
}

std::size_t LazyFraction::fraction_limbs() const
{
    return mpz_size(mpq_numref(value_.get())) + mpz_size(mpq_denref(value_.get()));
}

void LazyFraction::settle_sum() const
{
    sum_->settle_into(value_.get());
    sum_.reset();
}

} // namespace lagrange::machine
