// The output buffer: finished text waits here and leaves in large writes.
// Each piece of a program is formatted straight into the buffer, so that
// writing a line costs little more than storing its bytes.
#pragma once

#include <cstddef>
#include <memory>
#include <span>

#include "common/stream.hpp"

namespace lagrange {

class Output {
public:
    explicit Output(Sink& sink, std::size_t size = kBlockSize) : sink_(sink)
    {
        make_buffer(size == 0 ? 1 : size);
    }

    // At least `size` writable bytes; advance() takes those actually
    // written. The buffer grows for a piece larger than itself, such as a
    // term of a case with very many points.
    std::span<char> room(std::size_t size)
    {
        if (size > static_cast<std::size_t>(limit_ - at_)) {
            flush();
            if (size > static_cast<std::size_t>(limit_ - at_))
                make_buffer(size);
        }
        return {at_, limit_};
    }

    void advance(char* end) { at_ = end; }

    // Hands everything written so far to the sink.
    void flush()
    {
        if (at_ != buffer_.get()) {
            sink_.write({buffer_.get(), static_cast<std::size_t>(at_ - buffer_.get())});
            at_ = buffer_.get();
        }
    }

private:
    // Only bytes written are ever read back, so the buffer is not cleared:
    // clearing it cost as much as the rest of the tool's start-up.
    void make_buffer(std::size_t size)
    {
        buffer_ = std::make_unique_for_overwrite<char[]>(size);
        at_ = buffer_.get();
        limit_ = at_ + size;
    }

    Sink& sink_;
    std::unique_ptr<char[]> buffer_;
    char* at_ = nullptr;    // where the next byte goes
    char* limit_ = nullptr; // the end of the buffer
};

} // namespace lagrange
