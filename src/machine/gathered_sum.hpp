// Sums of the rational domain gathered rather than added one step at a
// time. A Lagrange program ends with n - 1 ADDs that fold its terms into a
// running sum; added as a chain, each step reduces a sum that grows
// towards the full common denominator, so the chain costs some n gcds of
// that size. Gathered, the terms are added up a balanced tree of
// unreduced fractions and the sum is reduced once, when it is next read.
// Exact arithmetic is associative, so the value, and every byte printed
// from it, is the one the chain gives.
//
// Unreduced, a sum's size would follow the number of its terms rather than
// its value: terms over one denominator would multiply it at every merge.
// So two partials whose denominators are in a ratio of small numbers (equal
// ones among them) are added over their least common denominator, and a
// sum whose partials hold more than kGrowth times the limbs of its scale
// (the larger of its value when last reduced and its largest term since)
// is reduced then.
#pragma once

#include <gmp.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "common/gmp_values.hpp"

namespace lagrange::machine {

// The terms of a sum as partial sums, each an unreduced fraction, kept
// like the digits of a binary counter: a new partial merges with the one
// before it while that one is no larger, so the partials' sizes fall
// towards the latest, and each merge adds two of like size.
class GatheredSum {
public:
    // How far a sum's partials may grow past its scale before it is
    // reduced: far enough that a wide program's sum, whose partials are
    // some twice its reduced size, is seldom reduced before it is read.
    static constexpr std::size_t kGrowth = 16;

    // Adds `term`, or takes it away when `negate`, taking its limbs; the
    // term is left unset (0/0), to be released or set again.
    void add(mpq_ptr term, bool negate);
    // Adds the partials of `other`, which is left empty.
    void add(GatheredSum& other, bool negate);
    void negate();
    // The sum, in lowest terms, into `to`; the sum is left empty.
    void settle_into(mpq_ptr to);

private:
    struct Partial {
        BigInteger num;
        BigInteger den; // positive, not always in lowest terms with num
        std::size_t limbs() const;
    };

    // `partial` as the last, merged as the counter has it.
    void push(Partial&& partial);
    void carry();
    // The last two partials into one.
    void merge_last();
    // Reduced, when the partials have grown too far past the scale.
    void keep_in_step();
    // The partials merged into one, in lowest terms.
    void reduce();

    std::vector<Partial> partials_;
    std::size_t limbs_ = 0; // of all the partials
    std::size_t scale_ = 0; // limbs of the value last reduced, or of a larger term since
};

// The rational domain's GMP value: a fraction in lowest terms, or a sum
// still gathering, which settles into one the moment anything reads it.
// Reading does not change the value, only its form, so even a const read,
// such as printing, settles it: the members are mutable for that.
class LazyFraction {
public:
    LazyFraction();
    LazyFraction(LazyFraction&& other) noexcept;
    LazyFraction& operator=(LazyFraction&& other) noexcept;
    LazyFraction(const LazyFraction&) = delete;
    LazyFraction& operator=(const LazyFraction&) = delete;
    ~LazyFraction();

    mpq_ptr get()
    {
        settle();
        return value_.get();
    }
    mpq_srcptr get() const
    {
        settle();
        return value_.get();
    }
    void swap(LazyFraction& other) noexcept
    {
        value_.swap(other.value_);
        sum_.swap(other.sum_);
    }

    // The sum this value gathers, or null when it is a fraction.
    GatheredSum* sum() { return sum_.get(); }
    bool gathers() const { return sum_ != nullptr; }
    // Makes the value a sum whose first term is its fraction, whose limbs
    // go to the sum.
    GatheredSum& start_sum();
    // What the value gathered is no longer used.
    void drop_sum() noexcept { sum_.reset(); }
    // The limbs of the fraction's terms, unsettled.
    std::size_t fraction_limbs() const;

    void settle() const
    {
        if (sum_) [[unlikely]]
            settle_sum();
    }

private:
    void settle_sum() const;

    mutable BigFraction value_;
    mutable std::unique_ptr<GatheredSum> sum_;
};

} // namespace lagrange::machine
