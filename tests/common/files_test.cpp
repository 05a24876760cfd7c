// The files named on the command line, opened for real.
#include "common/files.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The real `open`, on a file of its own: it reads the file, through a
// descriptor that is not handed on to programs this one runs and that is
// closed once the file is done with; a name that is not there says why.
TEST(OpenFile, ReadsClosesOnExecAndClosesAfter)
{
    std::string path = testing::TempDir() + "lagrange_open_XXXXXX";
    const int fd = mkstemp(path.data());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "1 0 7 0", 7), 7);
    close(fd);

    const int next_free = dup(STDERR_FILENO); // the descriptor open(2) takes next
    close(next_free);
    {
        const std::unique_ptr<lagrange::Source> file = lagrange::open_file(path);
        const int flags = fcntl(next_free, F_GETFD);
        ASSERT_GE(flags, 0) << "the file is not on the lowest free descriptor";
        EXPECT_NE(flags & FD_CLOEXEC, 0);
        char bytes[16];
        EXPECT_EQ(std::string(bytes, file->read(bytes)), "1 0 7 0");
    }
    EXPECT_EQ(fcntl(next_free, F_GETFD), -1) << "the descriptor was left open";
    unlink(path.c_str());

    try {
        lagrange::open_file(path);
        ADD_FAILURE() << "a file that is gone was opened";
    } catch (const std::system_error& failed) {
        EXPECT_EQ(failed.code().value(), ENOENT);
    }
}

// A directory opens, but its reading fails as a failed read does, not as
// a failed write: the run goes on with the next operand.
TEST(OpenFile, ADirectoryOpensButCannotBeRead)
{
    const std::unique_ptr<lagrange::Source> directory = lagrange::open_file(testing::TempDir());
    char bytes[16];
    try {
        static_cast<void>(directory->read(bytes));
        ADD_FAILURE() << "a directory was read";
    } catch (const lagrange::ReadError& failed) {
        EXPECT_EQ(failed.code().value(), EISDIR);
    }
}

// A file's size, by name, for a progress line's share: a regular file's
// bytes, 0 for one that is not there (its opening says why), and nothing
// for what is no regular file.
TEST(FileSize, IsARegularFilesBytesAlone)
{
    std::string path = testing::TempDir() + "lagrange_size_XXXXXX";
    const int fd = mkstemp(path.data());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "1 0 7 0", 7), 7);
    close(fd);
    EXPECT_EQ(lagrange::file_size(path), 7U);
    unlink(path.c_str());
    EXPECT_EQ(lagrange::file_size(path), 0U);
    EXPECT_EQ(lagrange::file_size(testing::TempDir()), std::nullopt);
}

} // namespace
