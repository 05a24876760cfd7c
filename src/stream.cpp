/*
 * Moves bytes through descriptors or out of memory, retrying interrupted system calls and throwing
 * on other errors.
 */
#include "stream.hpp"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <unistd.h>

namespace lagrange {

std::size_t FdSource::read(std::span<char> into)
{
    for (;;) {
        ssize_t got = ::read(fd_, into.data(), into.size());
        if (got >= 0)
            return static_cast<std::size_t>(got);
        // A signal before any byte arrived only restarts the read.
        if (errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "read error");
    }
}

void FdSink::write(std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t put = ::write(fd_, bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "write error");
        }
        // The kernel may take only part: if 4 of 10 bytes went, the next call offers the other 6.
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

std::size_t MemorySource::read(std::span<char> into)
{
    // With 10 bytes left, chunk 4 and ample room, reads return 4, 4, 2, then 0.
    std::size_t n = std::min({into.size(), chunk_, rest_.size()});
    std::copy_n(rest_.data(), n, into.data());
    rest_.remove_prefix(n);
    return n;
}

} // namespace lagrange
