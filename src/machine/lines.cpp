#include "machine/lines.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace lagrange::machine {

LineReader::LineReader(Source& source, std::function<void()> before_wait, std::size_t block)
    : buffer_(source, std::move(before_wait), kSentinel, block), pos_(buffer_.begin())
{
}

std::optional<std::string_view> LineReader::next_line(HoldWhole hold_whole)
{
    cut_for_memory_ = false;
    std::size_t searched = 0; // bytes already known to hold no line feed
    std::size_t approved = 0; // how much of the line hold_whole has let through
    for (;;) {
        const auto size = static_cast<std::size_t>(buffer_.end() - pos_);
        if (const void* found = std::memchr(pos_ + searched, '\n', size - searched)) {
            const char* newline = static_cast<const char*>(found);
            std::string_view line(pos_, static_cast<std::size_t>(newline - pos_));
            consume_through(newline);
            return line;
        }
        searched = size;
        if (size > kShownBytes) {
            if (!hold_whole({pos_, size}, approved))
                return pass_over_line();
            approved = size;
        }
        bool more = false;
        try {
            more = buffer_.refill(pos_);
        } catch (const std::bad_alloc&) {
            pos_ = buffer_.begin(); // the bytes kept may have moved
            cut_for_memory_ = true;
            return pass_over_line();
        }
        pos_ = buffer_.begin();
        if (!more) {
            if (pos_ == buffer_.end())
                return std::nullopt;
            std::string_view last(pos_, static_cast<std::size_t>(buffer_.end() - pos_));
            pos_ = buffer_.end();
            return last;
        }
    }
}

// Keeps the first bytes of the line at hand, which holds no line feed, and
// reads past the rest of it, dropping each block as it is searched.
std::string_view LineReader::pass_over_line()
{
    std::copy_n(pos_, kShownBytes, passed_.begin());
    char last = buffer_.end()[-1];
    for (pos_ = buffer_.end(); buffer_.refill(pos_); pos_ = buffer_.end()) {
        pos_ = buffer_.begin();
        const auto size = static_cast<std::size_t>(buffer_.end() - pos_);
        if (const void* found = std::memchr(pos_, '\n', size)) {
            const char* newline = static_cast<const char*>(found);
            if (newline != pos_)
                last = newline[-1];
            consume_through(newline);
            break;
        }
        last = buffer_.end()[-1];
    }
    if (buffer_.ended())
        pos_ = buffer_.end();
    passed_[kShownBytes] = kPassedOver;
    passed_[kShownBytes + 1] = last;
    return {passed_.data(), passed_.size()};
}

} // namespace lagrange::machine
