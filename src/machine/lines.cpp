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
            more = read_more();
        } catch (const std::bad_alloc&) {
            cut_for_memory_ = true;
            return pass_over_line();
        }
        if (!more) {
            if (pos_ == buffer_.end())
                return std::nullopt;
            std::string_view last(pos_, static_cast<std::size_t>(buffer_.end() - pos_));
            pos_ = buffer_.end();
            return last;
        }
    }
}

// Reads more after the bytes from pos_ on, and follows them wherever the
// buffer moves them: also when the read throws, so that what is read next
// starts where the reader stood, and never past the bytes at hand.
bool LineReader::read_more()
{
    try {
        const bool more = buffer_.refill(pos_);
        pos_ = buffer_.begin();
        return more;
    } catch (...) {
        pos_ = buffer_.begin();
        throw;
    }
}

// Keeps the first bytes of the line at hand, which holds no line feed, and
// reads past the rest of it, dropping each block as it is searched. The
// line at hand is short only where memory ran out as it was read.
std::string_view LineReader::pass_over_line()
{
    const std::size_t shown = std::min(static_cast<std::size_t>(buffer_.end() - pos_), kShownBytes);
    std::copy_n(pos_, shown, passed_.begin());
    char last = shown > 0 ? buffer_.end()[-1] : kPassedOver;
    for (pos_ = buffer_.end(); read_more(); pos_ = buffer_.end()) {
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
    passed_[shown] = kPassedOver;
    passed_[shown + 1] = last;
    return {passed_.data(), shown + 2};
}

} // namespace lagrange::machine
