// Memory that runs out inside GMP's arithmetic must leave every value
// whole, so that the run can flush what it finished, report, and end:
// each of an operation's requests is refused in turn, and the values are
// then destroyed as the run would destroy them, giving back all they took
// and no more.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "machine/exact.hpp"
#include "machine/integer_domain.hpp"
#include "machine/rational_domain.hpp"
#include "support/gmp_requests.hpp"

namespace {

// Runs `step` with its n-th request to GMP refused, for n = 1, 2, ... until
// a run asks for no more than n - 1; true if some request was refused.
template <class Step>
bool refuse_each_request(Step step)
{
    bool refused = false;
    for (int n = 1; n < 1000; ++n) {
        bool threw = false;
        {
            const lagrange::testing::GmpRequests requests(n);
            try {
                step(); // its values are destroyed here, after the refusal
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            EXPECT_EQ(requests.in_use(), 0U) << "request " << n << " refused";
        }
        if (!threw)
            return refused;
        refused = true;
    }
    ADD_FAILURE() << "the step never finished";
    return refused;
}

mpz_class power(unsigned long base, unsigned long exponent)
{
    mpz_class result;
    mpz_ui_pow_ui(result.get_mpz_t(), base, exponent);
    return result;
}

std::string fraction(const mpz_class& p, const mpz_class& q)
{
    return p.get_str() + "/" + q.get_str();
}

// Each operation on x and y, x taking the result, with each request
// refused in turn, in the domain that reads them.
template <class Domain>
void refuse_each_request_of_each_step(const char* what, const std::string& x_text,
                                      const std::string& y_text)
{
    const auto a = Domain::parse(x_text);
    const auto b = Domain::parse(y_text);
    ASSERT_TRUE(a && b && a->is_big && b->is_big) << what;
    for (int op = 0; op < 4; ++op) {
        EXPECT_TRUE(refuse_each_request([&] {
            Domain domain;
            typename Domain::Value x;
            typename Domain::Value y;
            Domain::copy(x, *a);
            Domain::copy(y, *b);
            switch (op) {
            case 0:
                domain.add(x, y);
                break;
            case 1:
                domain.subtract(x, y);
                break;
            case 2:
                domain.multiply(x, y);
                break;
            default:
                static_cast<void>(domain.divide(x, y));
                break;
            }
        })) << what
            << ", operation " << op;
    }
}

// Where every term has three limbs or more, GMP's product frees its
// destination's block before it allocates the larger one the result
// needs; unless x is grown first, a refusal there leaves x pointing at a
// freed block, which its destruction frees again. So in the rows of many
// limbs x must grow: for a rational, its numerator for a product or
// quotient and its denominator, which shares a factor 3 with y's, for a
// sum or difference; for an integer, for a sum, a difference or a product.
TEST(GmpMemory, ARefusedRequestLeavesRationalValuesWhole)
{
    using lagrange::machine::RationalDomain;
    refuse_each_request_of_each_step<RationalDomain>(
        "terms of two limbs", "-123456789012345678901234567890123/7",
        "98765432109876543210987654321/1234567890123456789013");
    refuse_each_request_of_each_step<RationalDomain>(
        "terms of many limbs that x must grow to hold",
        fraction((mpz_class(1) << 200) + 1, power(3, 127)),
        fraction(power(10, 300) + 7, 3 * (power(10, 240) + 1)));
}

// A sum gathered from three fractions of many limbs, then settled by a
// read: each request of the gathering, the tree's merges and the one
// reduction refused in turn.
TEST(GmpMemory, ARefusedRequestLeavesAGatheredSumWhole)
{
    using lagrange::machine::RationalDomain;
    const auto a = RationalDomain::parse(fraction((mpz_class(1) << 200) + 1, power(3, 127)));
    const auto b = RationalDomain::parse(fraction(power(10, 300) + 7, 3 * (power(10, 240) + 1)));
    const auto c = RationalDomain::parse(fraction(power(7, 200) - 1, power(10, 100) + 3));
    ASSERT_TRUE(a && b && c && a->is_big && b->is_big && c->is_big);
    EXPECT_TRUE(refuse_each_request([&] {
        RationalDomain domain;
        domain.gather_from(1);
        RationalDomain::Value x;
        RationalDomain::Value y;
        RationalDomain::Value z;
        RationalDomain::copy(x, *a);
        RationalDomain::copy(y, *b);
        RationalDomain::copy(z, *c);
        domain.add(y, z);
        domain.subtract(x, y);
        EXPECT_NE(mpq_sgn(x.big.get()), 0); // settles it
    }));
}

// A value given up is released where memory has just run out, as a
// program that ran out is cleared: releasing asks GMP for nothing, also a
// number that never held a limb, which GMP would give one to set it to 0.
TEST(GmpMemory, ReleasingAValueAsksForNoMemory)
{
    mpz_t never_held;
    mpz_init(never_held);
    mpq_t fraction_of_nothing;
    mpq_init(fraction_of_nothing);
    mpz_t small;
    mpz_init_set_ui(small, 12345);
    {
        const lagrange::testing::GmpRequests requests(1);
        EXPECT_NO_THROW(lagrange::machine::exact::release(never_held));
        EXPECT_NO_THROW(lagrange::machine::exact::release(fraction_of_nothing));
        EXPECT_NO_THROW(lagrange::machine::exact::release(small));
        EXPECT_EQ(requests.made(), 0);
    }
    EXPECT_EQ(mpz_sgn(small), 0);
    mpz_clear(never_held);
    mpq_clear(fraction_of_nothing);
    mpz_clear(small);
}

TEST(GmpMemory, ARefusedRequestLeavesIntegerValuesWhole)
{
    using lagrange::machine::IntegerDomain;
    refuse_each_request_of_each_step<IntegerDomain>(
        "two limbs", "-123456789012345678901234567890123", "98765432109876543210987654321");
    refuse_each_request_of_each_step<IntegerDomain>("many limbs that x must grow to hold",
                                                    mpz_class((mpz_class(1) << 200) + 1).get_str(),
                                                    mpz_class(power(10, 300) + 7).get_str());
    refuse_each_request_of_each_step<IntegerDomain>("a dividend of many limbs over fewer",
                                                    mpz_class(-(power(10, 300) + 7)).get_str(),
                                                    mpz_class((mpz_class(1) << 200) + 1).get_str());
}

} // namespace
