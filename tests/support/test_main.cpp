// The test programs start as the tools do, with GMP's memory functions
// installed, so that what they test is what the tools run.
#include <gtest/gtest.h>

#include "common/gmp_memory.hpp"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (!lagrange::install_gmp_memory())
        return 1;
    return RUN_ALL_TESTS();
}
