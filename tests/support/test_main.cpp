// The test programs start as the tools do, with their memory prepared,
// so that what they test is what the tools run.
#include <gtest/gtest.h>

#include "common/process_memory.hpp"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (!lagrange::prepare_process_memory())
        return 1;
    return RUN_ALL_TESTS();
}
