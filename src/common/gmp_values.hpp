// GMP's integers and fractions as values that free themselves, for both
// programs. Moving one leaves the source with what the destination held.
#pragma once

#include <gmp.h>

namespace lagrange {

class BigInteger {
public:
    BigInteger() noexcept { mpz_init(value_); } // allocates nothing
    BigInteger(BigInteger&& other) noexcept : BigInteger() { swap(other); }
    BigInteger& operator=(BigInteger&& other) noexcept
    {
        swap(other);
        return *this;
    }
    BigInteger(const BigInteger&) = delete;
    BigInteger& operator=(const BigInteger&) = delete;
    ~BigInteger() { mpz_clear(value_); }

    mpz_ptr get() { return value_; }
    mpz_srcptr get() const { return value_; }
    void swap(BigInteger& other) noexcept { mpz_swap(value_, other.value_); }

private:
    mpz_t value_;
};

// A fraction starts unset, as 0/0 with nothing allocated, and must be set
// before it is read; so must one that was moved from.
class BigFraction {
public:
    BigFraction() noexcept
    {
        mpz_init(mpq_numref(value_));
        mpz_init(mpq_denref(value_));
    }
    BigFraction(BigFraction&& other) noexcept : BigFraction() { swap(other); }
    BigFraction& operator=(BigFraction&& other) noexcept
    {
        swap(other);
        return *this;
    }
    BigFraction(const BigFraction&) = delete;
    BigFraction& operator=(const BigFraction&) = delete;
    ~BigFraction() { mpq_clear(value_); }

    mpq_ptr get() { return value_; }
    mpq_srcptr get() const { return value_; }
    void swap(BigFraction& other) noexcept { mpq_swap(value_, other.value_); }

private:
    mpq_t value_;
};

} // namespace lagrange
