#include "common/input_buffer.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace lagrange {

InputBuffer::InputBuffer(Source& source, std::function<void()> before_wait, char sentinel,
                         std::size_t block)
    : source_(source), before_wait_(std::move(before_wait)), sentinel_(sentinel),
      block_(std::max<std::size_t>(block, 1)), size_(block_),
      buffer_(std::make_unique_for_overwrite<char[]>(size_ + kPadding))
{
    begin_ = end_ = buffer_.get();
    end_bytes();
}

// The sentinel, then padding that is known, so that the bytes loaded at any
// place up to the sentinel are.
void InputBuffer::end_bytes()
{
    *end_ = sentinel_;
    std::fill_n(end_ + 1, kPadding - 1, '\0');
}

bool InputBuffer::refill(const char* from)
{
    const auto kept = static_cast<std::size_t>(end_ - from);
    const std::size_t offset = static_cast<std::size_t>(from - buffer_.get());
    begin_ = buffer_.get() + offset; // where the kept bytes start, should what follows throw
    // A read never asks for less than half a block, nor for nothing.
    if (!ended_ && size_ - kept < std::max<std::size_t>(block_ / 2, 1)) {
        const std::size_t size = std::max(2 * size_, kept + block_);
        auto bigger = std::make_unique_for_overwrite<char[]>(size + kPadding);
        std::memcpy(bigger.get(), buffer_.get() + offset, kept);
        buffer_ = std::move(bigger);
        size_ = size;
    } else {
        std::memmove(buffer_.get(), buffer_.get() + offset, kept);
    }
    begin_ = buffer_.get();
    end_ = begin_ + kept;
    end_bytes();
    if (ended_)
        return false;
    before_wait_();
    const std::size_t got = source_.read({end_, size_ - kept});
    end_ += got;
    end_bytes();
    ended_ = got == 0;
    return !ended_;
}

} // namespace lagrange
