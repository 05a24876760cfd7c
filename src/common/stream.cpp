/*
 * Reads and writes raw descriptors as if they blocked, whatever mode they were left in. Both loops
 * make the system call first and, when it fails, let one helper judge from errno whether to repeat
 * it or throw. Nothing may touch errno between the failed call and that helper.
 */
#include "common/stream.hpp"

#include <cerrno>
#include <system_error>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/messages.hpp"

namespace lagrange {

namespace {

// Whether a call that failed with errno should be tried again: after a
// signal, or on a non-blocking descriptor once it is ready for `events`.
bool try_again(int fd, short events)
{
    if (errno == EINTR)
        return true;
    if (errno != EAGAIN && errno != EWOULDBLOCK)
        return false;
    pollfd ready{fd, events, 0};
    // An error or hang-up also ends this wait, so the repeated call reports it; if poll itself
    // fails, its errno is what the caller throws.
    while (poll(&ready, 1, -1) < 0)
        if (errno != EINTR)
            return false;
    return true;
}

} // namespace

std::size_t FdSource::read(std::span<char> into)
{
    for (;;) {
        ssize_t got = ::read(fd_, into.data(), into.size());
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (!try_again(fd_, POLLIN))
            throw ReadError(errno, std::generic_category(), messages::kReadError);
    }
}

void FdSource::give_back(std::size_t bytes)
{
    if (bytes != 0)
        static_cast<void>(lseek(fd_, -static_cast<off_t>(bytes), SEEK_CUR));
}

std::optional<std::uint64_t> FdSource::remaining() const
{
    struct stat status {};
    if (fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    const off_t at = lseek(fd_, 0, SEEK_CUR);
    // Past the end, the subtraction below would go negative and wrap to a huge count.
    if (at < 0 || at > status.st_size)
        return 0;
    return static_cast<std::uint64_t>(status.st_size - at);
}

bool FdSource::ready() const
{
    pollfd waiting{fd_, POLLIN, 0};
    return poll(&waiting, 1, 0) != 0; // readable, ended, failed, or a poll that failed
}

void FdSink::write(std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t put = ::write(fd_, bytes.data(), bytes.size());
        if (put < 0) {
            if (try_again(fd_, POLLOUT))
                continue;
            throw std::system_error(errno, std::generic_category(), messages::kWriteError);
        }
        // A write may take only part: 4 of 10 bytes leaves 6 for the next pass.
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

} // namespace lagrange
