// Splits the input into white-space separated tokens and reads each as a
// 32-bit signed integer, the way "%d" reads one, keeping line numbers for
// messages.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "stream.hpp"

namespace lagrange {

struct Token {
    enum class Kind { integer, end, not_integer, out_of_range };

    Kind kind = Kind::end;
    std::int32_t value = 0;
    long line = 1; // where the token starts; at the end, the input's last line
};

class Reader {
public:
    // before_wait runs whenever the reader is about to ask the source for
    // more bytes, which may block.
    Reader(Source& source, std::function<void()> before_wait);

    // The usual token, a well-formed integer that lies whole in the buffer,
    // read where it lies: inline, as it runs for every number of the input.
    // False, with the token left unread, for anything else.
    bool next_integer(std::int32_t& value)
    {
        char* p = pos_;
        long line = line_;
        for (; is_space(*p); ++p)
            line += *p == '\n';
        pos_ = p;
        line_ = line;
        return read_in_place(value);
    }

    // The next token of any kind; once the input has ended, always a token
    // of kind end.
    Token next();

    // The line of the last token read.
    long line() const { return line_; }

    // The last token that was not an integer, as written, quoted and escaped
    // for a message, and cut short if long.
    std::string quoted() const;

    // The six white-space characters of the C locale.
    static bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

private:
    static constexpr int kEnd = -1;
    static constexpr std::uint64_t kMaxPositive = 2147483647;
    static constexpr int kMaxDigits = 10; // of a 32-bit magnitude, leading zeros aside

    // Reads a well-formed integer at pos_ whose end is already in the
    // buffer. The sentinel after the buffered bytes stops every loop, and
    // a token cut by it is left for read_bytewise, as is anything else.
    bool read_in_place(std::int32_t& value)
    {
        char* p = pos_;
        bool negative = *p == '-';
        if (*p == '+' || *p == '-')
            ++p;
        const char* digits = p;
        while (*p == '0')
            ++p;
        const char* significant = p;
        std::uint64_t magnitude = 0; // wraps harmlessly past 19 digits
        for (unsigned d; (d = static_cast<unsigned char>(*p) - unsigned{'0'}) < 10; ++p)
            magnitude = magnitude * 10 + d;
        if (!is_space(*p) || p == digits || p - significant > kMaxDigits ||
            magnitude > kMaxPositive + (negative ? 1 : 0))
            return false;
        auto wide = static_cast<std::int64_t>(magnitude);
        value = static_cast<std::int32_t>(negative ? -wide : wide);
        pos_ = p;
        return true;
    }

    bool skip_space();
    void read_bytewise(Token& token);
    void keep(int c);
    int get();
    bool refill();
    long last_line() const;

    Source& source_;
    std::function<void()> before_wait_;
    std::vector<char> buffer_;    // bytes read, then one sentinel byte
    char* pos_ = nullptr;
    char* end_ = nullptr;         // where the sentinel stands
    bool ended_ = false;
    long line_ = 1;
    int last_ = kEnd;             // the last byte before the current read
    std::string shown_;           // the start of a token read byte by byte
    bool cut_ = false;            // whether it went on past shown_
};

} // namespace lagrange
