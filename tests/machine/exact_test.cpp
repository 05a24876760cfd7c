// Memory that runs out inside GMP's arithmetic must leave every value
// whole, so that the run can flush what it finished, report, and end:
// each of an operation's requests is refused in turn, and the values are
// then destroyed as the run would destroy them.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <new>
#include <string>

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
// refused in turn. In the second row every term has three limbs or more,
// where GMP's product frees its destination's block before it allocates
// the larger one the result needs, and x's terms must grow: numerators for
// a product or quotient, denominators, which share a factor 3, for a sum
// or difference. Unless x's terms are grown first, a refusal there leaves
// x pointing at a freed block, which its destruction frees again.
TEST(GmpMemory, ARefusedRequestLeavesRationalValuesWhole)
{
    using lagrange::machine::RationalDomain;
    const struct {
        const char* what;
        std::string x;
        std::string y;
    } rows[] = {
        {"terms of two limbs", "-123456789012345678901234567890123/7",
         "98765432109876543210987654321/1234567890123456789013"},
        {"terms of many limbs that x must grow to hold",
         fraction((mpz_class(1) << 200) + 1, power(3, 127)),
         fraction(power(10, 300) + 7, 3 * (power(10, 240) + 1))},
    };
    for (const auto& row : rows) {
        const auto a = RationalDomain::parse(row.x);
        const auto b = RationalDomain::parse(row.y);
        ASSERT_TRUE(a && b && a->is_big && b->is_big) << row.what;
        for (int op = 0; op < 4; ++op) {
            EXPECT_TRUE(refuse_each_request([&] {
                RationalDomain domain;
                RationalDomain::Value x;
                RationalDomain::Value y;
                RationalDomain::copy(x, *a);
                RationalDomain::copy(y, *b);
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
                    domain.divide(x, y);
                    break;
                }
            })) << row.what
                << ", operation " << op;
        }
    }
}

} // namespace
