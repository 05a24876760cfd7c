#include "reader.hpp"

#include <cstdio>
#include <utility>

namespace lagrange {

namespace {

constexpr std::size_t kBufferSize = 1 << 16;
constexpr std::size_t kShown = 32;

// Ends every buffered run of input: it is neither white space nor a digit,
// so the scanning loops stop there without checking where they are.
constexpr char kSentinel = 'x';

bool is_digit(int c)
{
    return c >= '0' && c <= '9';
}

} // namespace

Reader::Reader(Source& source, std::function<void()> before_wait)
    : source_(source), before_wait_(std::move(before_wait)), buffer_(kBufferSize + kPadding)
{
    pos_ = end_ = buffer_.data();
    *end_ = kSentinel;
}

bool Reader::refill()
{
    if (ended_)
        return false;
    if (pos_ != buffer_.data())
        last_ = static_cast<unsigned char>(pos_[-1]);
    before_wait_();
    std::size_t got = source_.read({buffer_.data(), kBufferSize});
    pos_ = buffer_.data();
    end_ = pos_ + got;
    *end_ = kSentinel;
    ended_ = got == 0;
    return !ended_;
}

// A final line feed ends the last line rather than starting a new one.
long Reader::last_line() const
{
    return last_ == '\n' && line_ > 1 ? line_ - 1 : line_;
}

// Skips white space; false at the end of input.
bool Reader::skip_space()
{
    for (;;) {
        for (; is_space(*pos_); ++pos_)
            line_ += *pos_ == '\n';
        if (pos_ != end_)
            return true;
        if (!refill())
            return false;
    }
}

Token Reader::next()
{
    Token token;
    if (!skip_space()) {
        token.line = last_line();
        return token;
    }
    token.line = token_line_ = line_;
    if (Integer integer; next_integer(integer)) {
        token.kind = Token::Kind::integer;
        token.value = integer.value;
    } else {
        read_bytewise(token);
    }
    return token;
}

int Reader::get()
{
    if (pos_ == end_ && !refill())
        return kEnd;
    return static_cast<unsigned char>(*pos_++);
}

void Reader::keep(int c)
{
    if (shown_.size() < kShown)
        shown_ += static_cast<char>(c);
    else
        cut_ = true;
}

// Reads the token byte by byte from wherever it starts: it may straddle
// reads of the source, carry any number of leading zeros (which do not
// count toward its range), or be no integer at all.
void Reader::read_bytewise(Token& token)
{
    shown_.clear();
    cut_ = false;
    int c = get();
    bool negative = c == '-';
    if (c == '+' || c == '-') {
        keep(c);
        c = get();
    }

    bool digits = false;
    bool stray = false;
    int significant = 0;
    std::uint64_t magnitude = 0;
    for (; c != kEnd && !is_space(static_cast<char>(c)); c = get()) {
        keep(c);
        if (!is_digit(c)) {
            stray = true;
            if (cut_)
                break; // enough of the token to name it
        } else {
            digits = true;
            if ((magnitude != 0 || c != '0') && ++significant <= kMaxDigits)
                magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
        }
    }
    if (c == '\n')
        ++line_;

    if (stray || !digits)
        token.kind = Token::Kind::not_integer;
    else if (significant > kMaxDigits || magnitude > kMaxPositive + (negative ? 1 : 0))
        token.kind = Token::Kind::out_of_range;
    else {
        token.kind = Token::Kind::integer;
        auto wide = static_cast<std::int64_t>(magnitude);
        token.value = static_cast<std::int32_t>(negative ? -wide : wide);
    }
}

std::string Reader::quoted() const
{
    std::string out = "'";
    for (char byte : shown_) {
        auto c = static_cast<unsigned char>(byte);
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

} // namespace lagrange
