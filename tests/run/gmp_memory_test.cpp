// Memory that runs out inside GMP's arithmetic must leave every value
// whole, so that the run can flush what it finished, report, and end:
// each of an operation's requests is refused in turn, and the values are
// then destroyed as the run would destroy them.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "run/rational_domain.hpp"

namespace {

// The request that fails, counted down by the allocation functions below.
// GMP's functions are plain function pointers, so the count has to live
// where they can see it.
int requests_left = 0;

void* allocate(std::size_t size)
{
    if (--requests_left == 0)
        throw std::bad_alloc();
    return std::malloc(size);
}

void* reallocate(void* block, std::size_t /*old_size*/, std::size_t size)
{
    if (--requests_left == 0)
        throw std::bad_alloc();
    return std::realloc(block, size);
}

void release(void* block, std::size_t /*size*/)
{
    std::free(block);
}

// Runs `step` with its n-th request to GMP refused, for n = 1, 2, ... until
// a run asks for no more than n - 1; true if some request was refused.
template <class Step>
bool refuse_each_request(Step step)
{
    bool refused = false;
    for (int n = 1; n < 1000; ++n) {
        requests_left = n;
        mp_set_memory_functions(allocate, reallocate, release);
        bool threw = false;
        try {
            step(); // its values are destroyed here, after the refusal
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        mp_set_memory_functions(nullptr, nullptr, nullptr);
        if (!threw)
            return refused;
        refused = true;
    }
    ADD_FAILURE() << "the step never finished";
    return refused;
}

TEST(GmpMemory, ARefusedRequestLeavesRationalValuesWhole)
{
    using lagrange::machine::RationalDomain;
    const auto a = RationalDomain::parse("-123456789012345678901234567890123/7");
    const auto b = RationalDomain::parse("98765432109876543210987654321/1234567890123456789013");
    ASSERT_TRUE(a && b && a->is_big() && b->is_big());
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
        })) << "operation "
            << op;
    }
}

} // namespace
