// What lagrange-run's memory does: memory that runs out while a program's
// line is printed leaves every earlier line whole and nothing of that
// line, and a value that is no longer used gives its memory back.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/gmp_requests.hpp"
#include "support/harness.hpp"

namespace {

using lagrange::testing::run_programs;

// X squared 17 times: at X = 2 and 3, values of tens of thousands of
// digits, whose printing asks GMP for memory of its own.
std::string squaring_program()
{
    std::string program;
    for (int i = 0; i < 17; ++i)
        program += "DUP\nMUL\n";
    return program + "END\n\n";
}

TEST(WholeLines, MemoryRunningOutMidLineLeavesNothingOfIt)
{
    const std::string input = "NUM 5\nMUL\nEND\n\n" + squaring_program() + "POP\nEND\n\n";
    const std::vector<std::string_view> args{"--domain=integer", "1", "2", "3"};
    const auto full = run_programs(input, args);
    ASSERT_EQ(full.status, 0) << full.err;

    bool refused_mid_run = false;
    for (int n = 1;; ++n) {
        const auto ran = [&] {
            lagrange::testing::GmpRequests refusing(n);
            return run_programs(input, args);
        }();
        if (ran.status == 0) {
            EXPECT_EQ(ran.out, full.out);
            break;
        }
        ASSERT_EQ(ran.err, "lagrange-run: out of memory\n") << "request " << n;
        // Whole lines only: what was written is a run of the first lines.
        ASSERT_TRUE(ran.out.empty() || ran.out.ends_with('\n')) << "request " << n;
        ASSERT_TRUE(full.out.starts_with(ran.out)) << "request " << n;
        refused_mid_run = refused_mid_run || !ran.out.empty();
        ASSERT_LT(n, 100000) << "the run never finished";
    }
    EXPECT_TRUE(refused_mid_run) << "no refusal came after the first line";
}

// Values of some 4 KB each, pushed and popped one level higher each time
// above small ones that stay: a popped slot that kept its value's limbs
// would hold them all at the end, some 200 KB.
TEST(Memory, ADroppedValueGivesItsMemoryBack)
{
    const std::string big = "NUM " + std::string(10'000, '7') + "\n";
    std::string input;
    for (int level = 0; level < 50; ++level)
        input += "NUM 1\n" + big + "POP\n";
    for (int level = 0; level < 50; ++level)
        input += "POP\n";
    input += "END\n\n";
    lagrange::testing::GmpRequests requests;
    const auto ran = run_programs(input, {"--domain=integer", "3"});
    ASSERT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.out, "3\n");
    EXPECT_LT(requests.peak(), std::size_t{40'000});
}

} // namespace
