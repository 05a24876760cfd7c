// Numbers as both programs read them: what a decimal digit is, the white
// space that separates numbers, the magnitude of a signed value, and up to
// seven digits read at once.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace lagrange {

inline bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The six white-space characters of the C locale, which separate
// lagrange's numbers and the X of lagrange-run's --x-from.
inline bool is_space(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Whether `text` is one or more decimal digits and nothing else.
inline bool all_digits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), is_digit);
}

// |v|, for every v: negated as unsigned, so the most negative has one too.
constexpr std::uint64_t magnitude_of(std::int64_t v)
{
    const auto bits = static_cast<std::uint64_t>(v);
    return v < 0 ? ~bits + 1 : bits;
}

// Up to seven decimal digits read at once: the eight bytes at a place,
// loaded as one little-endian word, tell how many digits lead and what
// they are worth. lagrange's reader of cases and lagrange-run's reader of
// NUM lines both use it, each with its own rule for what may follow. The
// technique is SWAR (SIMD within a register) digit parsing, the digits'
// pairs folded by multiply, shift and mask, as Daniel Lemire, fast_float's
// author, describes it in "Quickly parsing eight digits" (2018) and "SWAR
// explained: parsing eight digits" (2022).

struct DigitWord {
    std::uint64_t bytes;  // the eight bytes as loaded, the first lowest
    std::uint64_t digits; // each byte minus '0'
    int count;            // how many bytes lead as digits: at most seven
};

// Loads the eight bytes at p, which must all be readable.
inline DigitWord load_digit_word(const char* p)
{
    DigitWord word;
    std::memcpy(&word.bytes, p, sizeof word.bytes);
    // Each byte minus '0': a digit gives 0 to 9; anything else sets its top
    // bit here, directly (below '0') or once 0x76 is added (above '9': 10
    // + 0x76 is 0x80). Borrows and carries only move toward later bytes,
    // past the first non-digit, so they are harmless. The last byte counts
    // as a non-digit, so that eight digits fail the test of what follows.
    word.digits = word.bytes - 0x3030303030303030;
    const std::uint64_t others =
        (word.digits | (word.digits + 0x7676767676767676)) & 0x8080808080808080;
    word.count = std::countr_zero(others | std::uint64_t{1} << 63) / 8;
    return word;
}

// The value of the word's leading digits, of which there must be at least
// one: shifted to be the last bytes of an eight-digit number with leading
// zeros, their pairs, then pairs of pairs, then fours fold into one value.
inline std::uint64_t digits_value(const DigitWord& word)
{
    std::uint64_t digits = word.digits << (8 * (8 - word.count));
    digits = (digits * (10 * 256 + 1)) >> 8 & 0x00FF00FF00FF00FF;
    digits = (digits * (100 * 65536 + 1)) >> 16 & 0x0000FFFF0000FFFF;
    return (digits * (10000 * (std::uint64_t{1} << 32) + 1)) >> 32;
}

} // namespace lagrange
