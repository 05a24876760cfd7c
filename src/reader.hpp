// Splits the input into white-space separated tokens and reads each as a
// 32-bit signed integer, the way "%d" reads one, keeping line numbers for
// messages.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "decimal.hpp"
#include "stream.hpp"

namespace lagrange {

// An integer as read, with the digits of its magnitude as written when
// they are exactly what formatting it gives and the reader has them at
// hand: one to seven digits with no leading zero.
struct Integer {
    std::int32_t value = 0;
    ShortDigits digits;
};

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
    bool next_integer(Integer& integer)
    {
        char* p = pos_;
        long line = line_;
        // The white space that ends a token is taken with it, so the next
        // one usually starts right here; only if it does not, skip more.
        char* end = read_in_place(p, integer);
        if (end == nullptr) {
            for (; is_space(*p); ++p)
                line += *p == '\n';
            end = read_in_place(p, integer);
            if (end == nullptr) {
                pos_ = p;
                line_ = line;
                return false;
            }
        }
        token_line_ = line;
        line_ = line + (*end == '\n' ? 1 : 0);
        pos_ = end + 1;
        return true;
    }

    // The next token of any kind; once the input has ended, always a token
    // of kind end.
    Token next();

    // The line where the last token read starts.
    long line() const { return token_line_; }

    // The last token that was not an integer, as written, quoted and escaped
    // for a message, and cut short if long.
    std::string quoted() const;

    // The six white-space characters of the C locale.
    static bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

private:
    static constexpr int kEnd = -1;
    static constexpr std::uint64_t kMaxPositive = std::numeric_limits<std::int32_t>::max();
    static constexpr int kMaxDigits = 10; // of a 32-bit magnitude, leading zeros aside

    // Reads a well-formed integer at p whose end is already in the buffer,
    // and returns where it ends. The sentinel after the buffered bytes stops
    // every loop, and a token cut by it is left for read_bytewise, as is
    // anything else: for those, null.
    static char* read_in_place(char* p, Integer& integer)
    {
        bool negative = *p == '-';
        p += negative || *p == '+' ? 1 : 0; // random signs would defeat a branch
        std::uint64_t magnitude = 0;
        char* end = read_short_digits(p, magnitude, integer.digits);
        if (end == nullptr) {
            integer.digits = {}; // formatting makes the text of these
            const char* significant = p;
            for (end = p; *end == '0'; ++end)
                significant = end + 1;
            for (unsigned d; (d = static_cast<unsigned char>(*end) - unsigned{'0'}) < 10; ++end)
                magnitude = magnitude * 10 + d; // wraps harmlessly past 19 digits
            if (!is_space(*end) || end == p || end - significant > kMaxDigits ||
                magnitude > kMaxPositive + (negative ? 1 : 0))
                return nullptr;
        }
        // All ones for a negative number: (m ^ sign) - sign is then -m, and m
        // otherwise, with no branch for random signs to defeat.
        const std::uint64_t sign = -std::uint64_t{negative};
        integer.value = static_cast<std::int32_t>((magnitude ^ sign) - sign);
        return end;
    }

    // The common token: one to seven digits, the first not 0, then white
    // space, all read at once as eight bytes. Returns where the digits end,
    // or null to leave the token to the loop above. Seven digits never
    // leave the range, and with no leading zero they are the number's own
    // text, which `text` gets too.
    static char* read_short_digits(char* p, std::uint64_t& magnitude, ShortDigits& text)
    {
        if constexpr (std::endian::native != std::endian::little)
            return nullptr;
        std::uint64_t bytes;
        std::memcpy(&bytes, p, sizeof bytes); // the buffer has kPadding to spare
        // Each byte minus '0': a digit gives 0 to 9; anything else sets its
        // top bit here, directly or once 0x76 is added. Borrows only move
        // toward later bytes, past the first non-digit, so they are harmless.
        // The last byte counts as a non-digit, so that eight digits fail the
        // test for white space after them.
        std::uint64_t digits = bytes - 0x3030303030303030;
        std::uint64_t others = (digits | (digits + 0x7676767676767676)) & 0x8080808080808080;
        int count = std::countr_zero(others | std::uint64_t{1} << 63) / 8;
        bool leads = *p >= '1' && *p <= '9'; // a digit, and not a leading zero
        if (!leads || !is_space(p[count]))
            return nullptr;
        // The digits alone: as text, first digit lowest, with their count
        // on top; and as the last bytes of an eight-digit number with
        // leading zeros, whose pairs of digits, of pairs and of fours fold
        // into one value.
        const int unused = 8 * (8 - count);
        text.packed = (bytes << unused >> unused) | static_cast<std::uint64_t>(count) << 56;
        digits <<= unused;
        digits = (digits * (10 * 256 + 1)) >> 8 & 0x00FF00FF00FF00FF;
        digits = (digits * (100 * 65536 + 1)) >> 16 & 0x0000FFFF0000FFFF;
        magnitude = (digits * (10000 * (std::uint64_t{1} << 32) + 1)) >> 32;
        return p + count;
    }

    bool skip_space();
    void read_bytewise(Token& token);
    void keep(int c);
    int get();
    bool refill();
    long last_line() const;

    Source& source_;
    std::function<void()> before_wait_;
    // Bytes read, then a sentinel byte, then padding so that eight bytes
    // can be loaded from anywhere up to the sentinel.
    static constexpr std::size_t kPadding = 8;
    std::vector<char> buffer_;
    char* pos_ = nullptr;
    char* end_ = nullptr; // where the sentinel stands
    bool ended_ = false;
    long line_ = 1;       // at pos_
    long token_line_ = 1; // where the last token started
    int last_ = kEnd;     // the last byte before the current read
    std::string shown_;   // the start of a token read byte by byte
    bool cut_ = false;    // whether it went on past shown_
};

} // namespace lagrange
