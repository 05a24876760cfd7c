// What the input calls an integer: an optional sign, then one or more
// decimal digits, leading zeros allowed, whose value lies in the 32-bit
// signed range. The reader has two ways to read one, a fast one for the
// common short token and a plain one for every other; both answer by the
// rule kept here.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

#include "common/numbers.hpp"

namespace lagrange::generator {

// The magnitude of a run of digits, fed one digit at a time. It stops
// growing once past every 32-bit magnitude, so no run, however long, can
// wrap it back into range.
class DigitRun {
public:
    void push(char digit)
    {
        magnitude_ = std::min(magnitude_ * 10 + static_cast<unsigned char>(digit - '0'), kBeyond);
        empty_ = false;
    }

    bool empty() const { return empty_; }

    // Whether the run, with its sign, is a 32-bit value; it must have a digit.
    bool fits(bool negative) const
    {
        return !empty_ && magnitude_ <= kMaxPositive + (negative ? 1 : 0);
    }

    std::uint64_t magnitude() const { return magnitude_; }

private:
    static constexpr std::uint64_t kMaxPositive = std::numeric_limits<std::int32_t>::max();
    static constexpr std::uint64_t kBeyond = kMaxPositive + 2;

    std::uint64_t magnitude_ = 0;
    bool empty_ = true;
};

// A magnitude with its sign applied: all ones for a negative number makes
// (m ^ sign) - sign equal -m, and m otherwise, with no branch for random
// signs to defeat. The magnitude must fit.
inline std::int32_t with_sign(std::uint64_t magnitude, bool negative)
{
    const std::uint64_t sign = -std::uint64_t{negative};
    return static_cast<std::int32_t>((magnitude ^ sign) - sign);
}

// The decimal digits of a magnitude below 10^7 as text, packed in a word
// ready to be stored: the digit bytes from the lowest byte up, and their
// number in the highest. The reader keeps the text of a number this way
// when it is exactly what formatting the number gives, so that writing
// the number again is one store. Empty (no digits) when it is not at hand.
struct ShortDigits {
    std::uint64_t packed = 0;

    bool empty() const { return packed == 0; }
    std::size_t size() const { return packed >> 56; }
};

// An integer as read, with the text of its magnitude where that is kept.
struct Integer {
    std::int32_t value = 0;
    ShortDigits digits;
};

// The fast way to the common token: one to seven digits, the first not 0,
// then white space, read at once as the eight bytes at p (which must be
// readable). Returns where the digits end, with their magnitude and their
// text, or null to leave the token to the plain way. Seven digits never
// leave the range, and with no leading zero they are the number's own
// text. Little-endian machines only; elsewhere always null.
inline const char* read_short_digits(const char* p, std::uint64_t& magnitude, ShortDigits& text)
{
    if constexpr (std::endian::native != std::endian::little)
        return nullptr;
    const DigitWord word = load_digit_word(p);
    const bool leads = *p >= '1' && *p <= '9'; // a digit, and not a leading zero
    if (!leads || !is_space(p[word.count]))
        return nullptr;
    // The digits alone as text, first digit lowest, with their count on top.
    const int unused = 8 * (8 - word.count);
    text.packed = (word.bytes << unused >> unused) | static_cast<std::uint64_t>(word.count) << 56;
    magnitude = digits_value(word);
    return p + word.count;
}

// The plain way: digits from p, any number of them, then white space.
// Returns where the digits end, with their magnitude, or null when the
// token does not end in white space or is not a 32-bit value.
inline const char* read_digits(const char* p, bool negative, std::uint64_t& magnitude)
{
    DigitRun run;
    for (; is_digit(*p); ++p)
        run.push(*p);
    if (!is_space(*p) || !run.fits(negative))
        return nullptr;
    magnitude = run.magnitude();
    return p;
}

} // namespace lagrange::generator
