// Memory running out while a case is written: the message says whether
// the last program was cut short. Memory is made to run out where the
// output leaves its buffer, the one place a case of many points still
// allocates or calls out once its first byte is written.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/cases.hpp"
#include "support/failing_sinks.hpp"
#include "support/harness.hpp"

namespace {

using lagrange::testing::case_text;
using lagrange::testing::consecutive_x;
using lagrange::testing::MemorySource;
using lagrange::testing::occurrences;
using lagrange::testing::OutOfMemoryAtSink;
using lagrange::testing::points_on;

// A case of `n` consecutive x from `first`: wide denominators from 22
// points on.
std::string consecutive_case(std::int32_t first, std::size_t n)
{
    return case_text(points_on(consecutive_x(first, n), [](std::int64_t) { return 5; }));
}

TEST(OutOfMemory, TheMessageSaysWhetherTheLastProgramIsCutShort)
{
    const std::string finished = "POP\nNUM 7\nEND\n\n"; // the program of "1 0 7"
    const struct {
        const char* what;
        std::string second_case;
        int fail_at;
        bool cut_short;
    } cases[] = {
        // 300 points fill the 64 KiB buffer several times over, so the
        // second write comes in the middle of their program.
        {"mid-program", consecutive_case(-1000000, 300), 2, true},
        // A term of 4,000 points is larger than the buffer, which makes
        // room for it, writing out what it holds, before the first term.
        {"before the first byte", consecutive_case(0, 4000), 1, false},
    };
    for (const auto& c : cases) {
        const std::string input = "1 0 7\n" + c.second_case + "0\n";
        MemorySource in(input);
        OutOfMemoryAtSink out(c.fail_at);
        lagrange::testing::StringSink err;
        const int status = lagrange::generator::tool({}, in, out, err);
        EXPECT_EQ(status, 1) << c.what;
        EXPECT_EQ(err.text, c.cut_short ? "lagrange: out of memory; the last program is cut short\n"
                                        : "lagrange: out of memory\n")
            << c.what;
        ASSERT_TRUE(out.text.starts_with(finished)) << c.what;
        EXPECT_EQ(occurrences(out.text, "END\n"), 1U) << c.what;
        EXPECT_EQ(out.text.size() > finished.size(), c.cut_short) << c.what;
    }
}

} // namespace
