// Ends that fail as a real one can: memory that runs out at one write, a
// disk that is full, input that cannot be read.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "common/stream.hpp"

namespace lagrange::testing {

// Takes every write but the `refused`-th (counting from 1), which finds no
// memory.
class OutOfMemoryAtSink final : public Sink {
public:
    explicit OutOfMemoryAtSink(int refused) : refused_(refused) {}

    void write(std::string_view bytes) override
    {
        if (++writes_ == refused_)
            throw std::bad_alloc();
        text.append(bytes);
    }

    std::string text; // what the writes that were taken brought

private:
    int refused_;
    int writes_ = 0;
};

// Refuses every write, as a full disk does, or every write after the
// first `taken`, as a disk that fills up does.
class FullDiskSink final : public Sink {
public:
    explicit FullDiskSink(int taken = 0) : taken_(taken) {}

    void write(std::string_view bytes) override
    {
        if (taken_ == 0)
            throw std::system_error(ENOSPC, std::generic_category(), "write error");
        --taken_;
        text.append(bytes);
    }

    std::string text; // what the writes that were taken brought

private:
    int taken_;
};

// A source that gives its bytes, a few at a time, then fails.
class FailingSource final : public Source {
public:
    FailingSource(std::string_view bytes, std::size_t chunk) : bytes_(bytes), chunk_(chunk) {}
    std::size_t read(std::span<char> into) override
    {
        if (bytes_.empty())
            throw ReadError(EIO, std::generic_category(), "read error");
        const std::size_t n = std::min({into.size(), chunk_, bytes_.size()});
        std::copy_n(bytes_.data(), n, into.data());
        bytes_.remove_prefix(n);
        return n;
    }

private:
    std::string_view bytes_;
    std::size_t chunk_;
};

} // namespace lagrange::testing
