// What follows a case stream's final count is left for the next reader:
// in a file that can seek, and in any cut of the reads.
#include "generator/tool.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <unistd.h>

#include "common/stream.hpp"
#include "support/memory_ends.hpp"

namespace {

// After the final count, a file that can seek is left just past it, so
// that `{ lagrange > out; cat; } < file` gives cat the rest.
TEST(Filter, AFileIsLeftJustPastTheFinalCount)
{
    for (const std::string tail : {"\nrest\n", " 7 8 9", ""}) {
        FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        const int fd = fileno(file);
        const std::string input = "2 1 3 2 5 0" + tail;
        ASSERT_EQ(write(fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
        ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
        lagrange::FdSource in(fd);
        lagrange::testing::StringSink out;
        lagrange::testing::StringSink err;
        EXPECT_EQ(lagrange::generator::tool({}, in, out, err), 0) << err.text;
        char rest[64];
        const ssize_t got = read(fd, rest, sizeof rest);
        EXPECT_EQ(std::string(rest, static_cast<std::size_t>(got > 0 ? got : 0)), tail);
        std::fclose(file);
    }
}

// Read in small pieces, the final count may end a read or start one.
TEST(Filter, WhatFollowsTheFinalCountIsGivenBackInAnyCut)
{
    for (std::size_t chunk : {1, 2, 3, 5, 64}) {
        lagrange::testing::MemorySource in("1 4 4\n0\nnext", chunk);
        lagrange::testing::StringSink out;
        lagrange::testing::StringSink err;
        EXPECT_EQ(lagrange::generator::tool({}, in, out, err), 0);
        EXPECT_EQ(in.rest(), "\nnext") << "chunk " << chunk;
    }
}

} // namespace
