// Input read in large blocks into one buffer and kept where it lies: the
// bytes read, then a sentinel byte and padding, so that a reader may load a
// word from anywhere up to the sentinel, and its scanning loops stop there
// without checking where they are.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "common/stream.hpp"

namespace lagrange {

class InputBuffer {
public:
    // Bytes after the sentinel that may be loaded; all of them 0.
    static constexpr std::size_t kPadding = 16;

    // before_wait runs whenever the buffer is about to ask the source for
    // more bytes, which may block.
    InputBuffer(Source& source, std::function<void()> before_wait, char sentinel,
                std::size_t block = kBlockSize);

    // The bytes at hand, from the first one not yet taken to the sentinel.
    const char* begin() const { return begin_; }
    const char* end() const { return end_; }

    // Keeps the bytes from `from` up to the sentinel, moved to the front
    // (begin() is where they now start), and reads more after them; the
    // buffer doubles when those kept leave less than half a block to read
    // into. False, with nothing read, once the input has ended. Memory that
    // runs out, as it grows or as the source reads, leaves begin() where
    // the bytes kept start.
    bool refill(const char* from);

    bool ended() const { return ended_; }

private:
    void end_bytes();

    Source& source_;
    std::function<void()> before_wait_;
    const char sentinel_;
    const std::size_t block_;
    std::size_t size_; // of buffer_, without the sentinel and padding
    // Left uncleared, as clearing it cost as much as the rest of a tool's
    // start-up: only the bytes read and those ending them are used.
    std::unique_ptr<char[]> buffer_;
    char* begin_ = nullptr;
    char* end_ = nullptr; // where the sentinel stands
    bool ended_ = false;
};

} // namespace lagrange
