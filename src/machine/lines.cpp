#include "machine/lines.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace lagrange::machine {

LineReader::LineReader(Source& source, std::function<void()> before_wait, std::size_t block)
    : source_(source), before_wait_(std::move(before_wait)),
      block_(std::max<std::size_t>(block, 1)), buffer_(block_ + kPadding, kSentinel)
{
    pos_ = end_ = buffer_.data();
}

// Keeps the unread bytes, moved to the front, and reads after them; the
// buffer doubles when a single line fills it. False at the end of input.
bool LineReader::refill()
{
    if (ended_)
        return false;
    const auto kept = static_cast<std::size_t>(end_ - pos_);
    std::memmove(buffer_.data(), pos_, kept);
    // A read never asks for less than half a block, nor for nothing.
    if (buffer_.size() - kPadding - kept < std::max<std::size_t>(block_ / 2, 1))
        buffer_.resize(std::max(2 * (buffer_.size() - kPadding), kept + block_) + kPadding);
    before_wait_();
    const std::size_t room = buffer_.size() - kPadding - kept;
    const std::size_t got = source_.read({buffer_.data() + kept, room});
    pos_ = buffer_.data();
    end_ = pos_ + kept + got;
    std::fill_n(end_, kPadding, kSentinel);
    ended_ = got == 0;
    return !ended_;
}

std::optional<std::string_view> LineReader::next_line(HoldWhole hold_whole)
{
    std::size_t searched = 0; // bytes already known to hold no line feed
    std::size_t asked = 0;    // how much of the line hold_whole last saw
    for (;;) {
        const auto size = static_cast<std::size_t>(end_ - pos_);
        if (const void* found = std::memchr(pos_ + searched, '\n', size - searched)) {
            const char* newline = static_cast<const char*>(found);
            std::string_view line(pos_, static_cast<std::size_t>(newline - pos_));
            consume_through(newline);
            return line;
        }
        searched = size;
        if (size > kShownBytes && size >= 2 * asked) {
            asked = size;
            if (!hold_whole({pos_, size}))
                return pass_over_line();
        }
        if (!refill()) {
            if (pos_ == end_)
                return std::nullopt;
            std::string_view last(pos_, static_cast<std::size_t>(end_ - pos_));
            pos_ = end_;
            return last;
        }
    }
}

// Keeps the first bytes of the line at hand, which holds no line feed, and
// reads past the rest of it, dropping each block as it is searched.
std::string_view LineReader::pass_over_line()
{
    std::copy_n(pos_, kShownBytes, passed_.begin());
    char last = end_[-1];
    for (pos_ = end_; refill(); pos_ = end_) {
        const auto size = static_cast<std::size_t>(end_ - pos_);
        if (const void* found = std::memchr(pos_, '\n', size)) {
            const char* newline = static_cast<const char*>(found);
            if (newline != pos_)
                last = newline[-1];
            consume_through(newline);
            break;
        }
        last = end_[-1];
    }
    passed_[kShownBytes] = kPassedOver;
    passed_[kShownBytes + 1] = last;
    return {passed_.data(), passed_.size()};
}

} // namespace lagrange::machine
