// The two ends of a filter in memory, for tests and the fuzzer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/stream.hpp"

namespace lagrange::testing {

// Serves bytes held in memory, at most `chunk` of them per read, so that a
// test can cut the input at any point a pipe might. What is given back is
// served again, as a seekable file would. As a regular file, it tells how
// many bytes are left, as a pipe cannot.
class MemorySource final : public Source {
public:
    enum class Kind : bool { pipe, regular_file };

    explicit MemorySource(std::string_view bytes,
                          std::size_t chunk = std::numeric_limits<std::size_t>::max(),
                          Kind kind = Kind::pipe)
        : bytes_(bytes), chunk_(chunk == 0 ? 1 : chunk), kind_(kind)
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

    std::optional<std::uint64_t> remaining() const override
    {
        if (kind_ == Kind::pipe)
            return std::nullopt;
        return bytes_.size() - at_;
    }

    // What has not been read, or has been given back.
    std::string_view rest() const { return bytes_.substr(at_); }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
    std::size_t chunk_;
    Kind kind_;
};

class StringSink final : public Sink {
public:
    void write(std::string_view bytes) override { text.append(bytes); }
    std::string text;
};

} // namespace lagrange::testing
