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

    // The next token; once the input has ended, always a token of kind end.
    // Inline, as it runs for every number of the input: the usual token
    // is read where it lies, and only the rest go the long way.
    Token next()
    {
        char* p = pos_;
        long line = line_;
        for (; is_space(*p); ++p)
            line += *p == '\n';
        pos_ = p;
        line_ = line;
        Token token;
        token.line = line;
        if (p != end_ && read_in_place(token))
            return token;
        return next_the_long_way();
    }

    // The last token that was not an integer, as written, quoted and escaped
    // for a message, and cut short if long.
    std::string quoted() const;

    // The six white-space characters of the C locale.
    static bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

private:
    static constexpr int kEnd = -1;
    static constexpr std::uint64_t kMaxPositive = 2147483647;
    static constexpr int kMaxDigits = 10; // of a 32-bit magnitude, leading zeros aside

    // A well-formed integer whose end is already in the buffer, read where
    // it lies. Anything else is left untouched, for read_bytewise.
    bool read_in_place(Token& token)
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
        if (p == end_ || !is_space(*p) || p == digits || p - significant > kMaxDigits ||
            magnitude > kMaxPositive + (negative ? 1 : 0))
            return false;
        auto wide = static_cast<std::int64_t>(magnitude);
        token.kind = Token::Kind::integer;
        token.value = static_cast<std::int32_t>(negative ? -wide : wide);
        pos_ = p;
        return true;
    }

    Token next_the_long_way();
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
