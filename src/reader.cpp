#include "reader.hpp"

#include <cstdio>
#include <limits>
#include <utility>

namespace lagrange {

namespace {

constexpr std::size_t kBufferSize = 1 << 16;

// The six white-space characters of the C locale.
bool is_space(int c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool is_digit(int c)
{
    return c >= '0' && c <= '9';
}

} // namespace

void Token::keep(char c)
{
    if (shown_size_ < kShown)
        shown_[shown_size_++] = c;
    else
        cut_ = true;
}

std::string Token::quoted() const
{
    std::string out = "'";
    for (std::size_t i = 0; i < shown_size_; ++i) {
        auto c = static_cast<unsigned char>(shown_[i]);
        if (c > ' ' && c < 0x7f && c != '\\' && c != '\'') {
            out += static_cast<char>(c);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        }
    }
    out += cut_ ? "...'" : "'";
    return out;
}

Reader::Reader(Source& source, std::function<void()> before_wait)
    : source_(source), before_wait_(std::move(before_wait)), buffer_(kBufferSize)
{
}

bool Reader::refill()
{
    if (ended_)
        return false;
    before_wait_();
    std::size_t got = source_.read(buffer_);
    pos_ = buffer_.data();
    end_ = pos_ + got;
    ended_ = got == 0;
    return !ended_;
}

int Reader::get()
{
    if (pos_ == end_ && !refill())
        return kEnd;
    last_ = static_cast<unsigned char>(*pos_++);
    if (last_ == '\n')
        ++line_;
    return last_;
}

int Reader::skip_space()
{
    int c = get();
    while (is_space(c))
        c = get();
    return c;
}

// A final line feed ends the last line rather than starting a new one.
long Reader::last_line() const
{
    return last_ == '\n' && line_ > 1 ? line_ - 1 : line_;
}

// Reads the token digit by digit rather than handing it to a library
// parser: a token may straddle two reads of the source, and it may carry
// any number of leading zeros, which do not count toward its range.
Token Reader::next()
{
    Token token;
    int c = skip_space();
    token.line = line_;
    if (c == kEnd) {
        token.line = last_line();
        return token;
    }

    bool negative = c == '-';
    if (c == '+' || c == '-') {
        token.keep(static_cast<char>(c));
        c = get();
    }

    bool digits = false;
    bool stray = false;
    int significant = 0;   // digits after the leading zeros
    std::uint64_t magnitude = 0;
    for (; c != kEnd && !is_space(c); c = get()) {
        token.keep(static_cast<char>(c));
        if (!is_digit(c)) {
            stray = true;
            if (token.cut_)
                break; // enough of the token to name it
        } else {
            digits = true;
            if ((magnitude != 0 || c != '0') && ++significant <= 10)
                magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
        }
    }

    constexpr std::uint64_t kMaxPositive = std::numeric_limits<std::int32_t>::max();
    if (stray || !digits)
        token.kind = Token::Kind::not_integer;
    else if (significant > 10 || magnitude > kMaxPositive + (negative ? 1 : 0))
        token.kind = Token::Kind::out_of_range;
    else {
        token.kind = Token::Kind::integer;
        auto wide = static_cast<std::int64_t>(magnitude);
        token.value = static_cast<std::int32_t>(negative ? -wide : wide);
    }
    return token;
}

} // namespace lagrange
