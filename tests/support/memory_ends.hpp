// The two ends of a filter in memory, for tests and the fuzzer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "common/stream.hpp"

namespace lagrange::testing {

// Serves bytes held in memory, at most `chunk` of them per read, so that a
// test can cut the input at any point a pipe might. What is given back is
// served again, as a seekable file would.
class MemorySource final : public Source {
public:
    explicit MemorySource(std::string_view bytes,
                          std::size_t chunk = std::numeric_limits<std::size_t>::max())
        : bytes_(bytes), chunk_(chunk == 0 ? 1 : chunk)
    {
    }

    std::size_t read(std::span<char> into) override
    {
        std::size_t n = std::min({into.size(), chunk_, bytes_.size() - at_});
        std::copy_n(bytes_.data() + at_, n, into.data());
        at_ += n;
        return n;
    }

    void give_back(std::size_t bytes) override { at_ -= std::min(bytes, at_); }

    // What has not been read, or has been given back.
    std::string_view rest() const { return bytes_.substr(at_); }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
    std::size_t chunk_;
};

class StringSink final : public Sink {
public:
    void write(std::string_view bytes) override { text.append(bytes); }
    std::string text;
};

} // namespace lagrange::testing
