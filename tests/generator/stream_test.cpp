// The descriptor ends as a parent may hand them over: non-blocking, or a
// file that the next reader goes on reading.
#include "common/stream.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "generator/tool.hpp"
#include "support/memory_ends.hpp"

namespace {

using namespace std::chrono_literals;

struct Pipe {
    int read_end = -1;
    int write_end = -1;

    explicit Pipe(int flags)
    {
        int fds[2];
        if (pipe2(fds, flags) == 0) {
            read_end = fds[0];
            write_end = fds[1];
        }
    }
    ~Pipe()
    {
        for (int fd : {read_end, write_end})
            if (fd >= 0)
                close(fd);
    }
};

// With nothing to read yet, a non-blocking read fails with EAGAIN; the
// source waits for the bytes instead.
TEST(Stream, ANonBlockingInputIsWaitedOn)
{
    Pipe pipe(O_NONBLOCK);
    ASSERT_GE(pipe.read_end, 0);
    std::thread writer([&] {
        std::this_thread::sleep_for(50ms);
        ASSERT_EQ(write(pipe.write_end, "1 0 5 0", 7), 7);
    });
    lagrange::FdSource in(pipe.read_end);
    char buffer[16];
    const std::size_t got = in.read(buffer);
    writer.join();
    EXPECT_EQ(std::string(buffer, got), "1 0 5 0");
}

// A write larger than a pipe holds meets EAGAIN on a non-blocking pipe;
// the sink waits for room until all of it has gone.
TEST(Stream, ANonBlockingOutputIsWaitedOn)
{
    Pipe pipe(O_NONBLOCK);
    ASSERT_GE(pipe.read_end, 0);
    const std::string bytes(1 << 20, 'b');
    std::string received;
    std::thread reader([&] {
        char buffer[4096];
        for (;;) { // until the write end closes
            const ssize_t got = read(pipe.read_end, buffer, sizeof buffer);
            if (got == 0)
                return;
            if (got > 0)
                received.append(buffer, static_cast<std::size_t>(got));
            else
                std::this_thread::sleep_for(1ms);
        }
    });
    lagrange::FdSink out(pipe.write_end);
    EXPECT_NO_THROW(out.write(bytes));
    close(pipe.write_end);
    pipe.write_end = -1;
    reader.join();
    EXPECT_EQ(received, bytes);
}

// After the final count, a file that can seek is left just past it, so
// that `{ lagrange > out; cat; } < file` gives cat the rest.
TEST(Stream, AFileIsLeftJustPastTheFinalCount)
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
TEST(Stream, WhatFollowsTheFinalCountIsGivenBackInAnyCut)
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
