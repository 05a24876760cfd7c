// The descriptor ends as a parent may hand them over: non-blocking, a file
// that the next reader goes on reading, or one that cannot be used.
#include "common/stream.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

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
// the sink waits for the pipe to drain until all of it has gone.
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

// Bytes given back to a file are read again by whoever reads it next; a
// pipe cannot take them, and giving back to it changes nothing.
TEST(Stream, WhatIsGivenBackToAFileIsReadNext)
{
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const int fd = fileno(file);
    ASSERT_EQ(write(fd, "0123456789", 10), 10);
    ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
    lagrange::FdSource in(fd);
    char buffer[16];
    ASSERT_EQ(in.read(buffer), 10U);
    in.give_back(4);
    char rest[16];
    const ssize_t got = read(fd, rest, sizeof rest);
    EXPECT_EQ(std::string(rest, static_cast<std::size_t>(got > 0 ? got : 0)), "6789");
    in.give_back(0);
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 10);
    std::fclose(file);

    Pipe pipe(0);
    ASSERT_GE(pipe.read_end, 0);
    ASSERT_EQ(write(pipe.write_end, "abc", 3), 3);
    lagrange::FdSource piped(pipe.read_end);
    ASSERT_EQ(piped.read(buffer), 3U);
    EXPECT_NO_THROW(piped.give_back(2));
    close(pipe.write_end);
    pipe.write_end = -1;
    EXPECT_EQ(piped.read(buffer), 0U);
}

// A regular file tells how much of it is left to read from where it
// stands, which a progress line's share is of; a pipe tells nothing.
TEST(Stream, AFileTellsWhatIsLeftToRead)
{
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const int fd = fileno(file);
    ASSERT_EQ(write(fd, "0123456789", 10), 10);
    ASSERT_EQ(lseek(fd, 3, SEEK_SET), 3);
    lagrange::FdSource in(fd);
    EXPECT_EQ(in.remaining(), 7U);
    char buffer[4];
    ASSERT_EQ(in.read(buffer), 4U);
    EXPECT_EQ(in.remaining(), 3U);
    ASSERT_EQ(lseek(fd, 20, SEEK_SET), 20); // past the end, as a file cut short leaves it
    EXPECT_EQ(in.remaining(), 0U);
    std::fclose(file);

    Pipe pipe(0);
    ASSERT_GE(pipe.read_end, 0);
    EXPECT_EQ(lagrange::FdSource(pipe.read_end).remaining(), std::nullopt);
}

// A descriptor that cannot be read or written gives the shared message,
// with the system's reason, and a failed read is a ReadError, which a
// filter of several inputs tells from a failed write.
TEST(Stream, AnUnusableDescriptorFailsWithTheSystemsReason)
{
    char buffer[16];
    lagrange::FdSource closed(-1);
    try {
        static_cast<void>(closed.read(buffer));
        ADD_FAILURE() << "read a closed descriptor";
    } catch (const lagrange::ReadError& failed) {
        EXPECT_EQ(failed.code().value(), EBADF);
        EXPECT_EQ(std::string(failed.what()).rfind("read error: ", 0), 0U) << failed.what();
    }

    const int full = open("/dev/full", O_WRONLY);
    if (full < 0)
        GTEST_SKIP() << "no /dev/full";
    lagrange::FdSink sink(full);
    try {
        sink.write("x");
        ADD_FAILURE() << "wrote to /dev/full";
    } catch (const lagrange::ReadError&) {
        ADD_FAILURE() << "a failed write taken for a failed read";
    } catch (const std::system_error& failed) {
        EXPECT_EQ(failed.code().value(), ENOSPC);
        EXPECT_EQ(std::string(failed.what()).rfind("write error: ", 0), 0U) << failed.what();
    }
    close(full);
}

} // namespace
