// The output buffer: finished text waits here and leaves in large writes.
// Each piece of a program is formatted straight into the buffer, so that
// writing a line costs little more than storing its bytes.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "stream.hpp"

namespace lagrange {

class Output {
public:
    static constexpr std::size_t kDefaultSize = 1 << 16; // a pipe's capacity on Linux

    explicit Output(Sink& sink, std::size_t size = kDefaultSize)
        : sink_(sink), buffer_(size == 0 ? 1 : size)
    {
        start();
    }

    // At least `size` writable bytes; advance() takes those actually
    // written. The buffer grows for a piece larger than itself, such as a
    // term of a case with very many points.
    std::span<char> room(std::size_t size)
    {
        if (size > static_cast<std::size_t>(limit_ - at_)) {
            flush();
            if (size > buffer_.size()) {
                buffer_.resize(size);
                start();
            }
        }
        return {at_, limit_};
    }

    void advance(char* end) { at_ = end; }

    // Hands everything written so far to the sink.
    void flush()
    {
        if (at_ != buffer_.data()) {
            sink_.write({buffer_.data(), static_cast<std::size_t>(at_ - buffer_.data())});
            at_ = buffer_.data();
        }
    }

private:
    void start()
    {
        at_ = buffer_.data();
        limit_ = at_ + buffer_.size();
    }

    Sink& sink_;
    std::vector<char> buffer_;
    char* at_ = nullptr;    // where the next byte goes
    char* limit_ = nullptr; // the end of the buffer
};

} // namespace lagrange
