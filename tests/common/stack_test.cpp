// The call stack that GMP's arithmetic may need is taken when a program
// starts (the test programs start as the tools do), so that it cannot fail
// to grow later, when memory is short, and crash the run.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The size of the main thread's stack mapping, or 0 where it is not shown.
std::size_t stack_mapping_bytes()
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (!line.ends_with("[stack]"))
            continue;
        std::istringstream range(line);
        std::size_t low = 0;
        std::size_t high = 0;
        char dash = 0;
        range >> std::hex >> low >> dash >> high;
        return high - low;
    }
    return 0;
}

TEST(Stack, IsTakenWhenTheProgramStarts)
{
    // valgrind runs the program on a stack of its own making.
    if (std::getenv("LAGRANGE_WRAPPER") != nullptr)
        GTEST_SKIP() << "under " << std::getenv("LAGRANGE_WRAPPER");
    const std::size_t bytes = stack_mapping_bytes();
    if (bytes == 0)
        GTEST_SKIP() << "no [stack] mapping to look at";
    EXPECT_GE(bytes, std::size_t{1} << 20);
}

} // namespace
