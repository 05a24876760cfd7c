// The instruction writer: the lines of the stack machine's language, as
// common/language.hpp states it.
//
// Each writer stores its text at `at` and returns the end of it. It may
// store a few bytes past that end, never more than the room named beside
// it, which the caller must have; debug builds assert that it keeps within.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/language.hpp"
#include "generator/decimal.hpp"
#include "generator/integer.hpp"

namespace lagrange::generator {

inline char* put(char* at, std::string_view text)
{
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

// The bare instructions a program is made of, each a line of four bytes,
// and the END line with the empty line that closes every program.
inline constexpr std::string_view kDup = line_of(Op::dup);
inline constexpr std::string_view kPop = line_of(Op::pop);
inline constexpr std::string_view kAdd = line_of(Op::add);
inline constexpr std::string_view kMul = line_of(Op::mul);
inline constexpr std::string_view kDiv = line_of(Op::div);
// Literals, checked against the table: joined from it, a pair is loaded
// from memory for every factor group rather than stored as one immediate.
inline constexpr std::string_view kSubSwp = "SUB\nSWP\n";
inline constexpr std::string_view kMulSwp = "MUL\nSWP\n";
static_assert(kSubSwp.substr(0, 4) == line_of(Op::sub) && kSubSwp.substr(4) == line_of(Op::swp));
static_assert(kMulSwp.substr(0, 4) == line_of(Op::mul) && kMulSwp.substr(4) == line_of(Op::swp));
inline constexpr std::string_view kClose = kProgramClose;

// Puts `times` copies of a four-byte line, each a single store.
inline char* put_repeated(char* at, std::string_view line, std::size_t times)
{
    for (; times != 0; --times)
        at = put(at, line.substr(0, 4));
    return at;
}

inline constexpr std::string_view kNum = line_of(Op::num);
inline constexpr std::string_view kInvTail = "\nINV\n"; // ends NUM and adds INV
static_assert(kInvTail.substr(1) == line_of(Op::inv));

// The most digits of a magnitude num takes as a number (2^64 - 1 has 20),
// and of a 32-bit one: the room of the writers that format them.
inline constexpr std::size_t kMaxDigits = 20;
inline constexpr std::size_t kMaxDigits32 = 10;
static_assert(kMaxDigits == kDecimalRoom && kMaxDigits32 == kDecimal32Room);

// Kept digits are stored whole, eight bytes at once: their room is the
// word, which a 32-bit number's room holds.
inline constexpr std::size_t kDigitsRoom = sizeof(ShortDigits::packed);
static_assert(kDigitsRoom <= kMaxDigits32);

// Stores kept digits; returns their end.
inline char* put_digits(char* at, ShortDigits digits)
{
    assert(digits.size() <= kDigitsRoom);
    std::memcpy(at, &digits.packed, sizeof digits.packed);
    return at + digits.size();
}

// num: the machine's literals as num writes them have no sign, so a
// negative number is its magnitude followed by INV. The magnitude comes as
// a number or, when too large for one, as its decimal digits; room for
// the latter is num_room(how many).
inline constexpr std::size_t num_room(std::size_t digits)
{
    return kNum.size() + digits + kInvTail.size();
}

inline constexpr std::size_t kNumRoom = num_room(kMaxDigits);

// Ends the NUM line at `at`, the end of its digits, storing the whole INV
// tail however many bytes of it are kept; returns the line's end.
inline char* num_end(char* at, bool negative)
{
    put(at, kInvTail); // INV is kept only for a negative number
    return at + (negative ? kInvTail.size() : 1);
}

// Whether a NUM line begun at `start`, its digits ending at `digits_end`,
// keeps within `room` once the whole INV tail is stored after them.
inline bool num_within(const char* start, const char* digits_end, std::size_t room)
{
    return digits_end + kInvTail.size() - start <= static_cast<std::ptrdiff_t>(room);
}

inline char* num(char* at, bool negative, std::uint64_t magnitude)
{
    [[maybe_unused]] const char* const start = at;
    at = put(at, kNum);
    // Nearly every magnitude fits in 32 bits, which format faster.
    char* end = magnitude >> 32 == 0 ? put_decimal(at, static_cast<std::uint32_t>(magnitude))
                                     : put_decimal(at, magnitude);
    assert(num_within(start, end, kNumRoom));
    return num_end(end, negative);
}

inline char* num(char* at, bool negative, std::string_view magnitude)
{
    [[maybe_unused]] const char* const start = at;
    char* end = put(put(at, kNum), magnitude);
    assert(num_within(start, end, num_room(magnitude.size())));
    return num_end(end, negative);
}

// A number that was read, from its digits where the reader kept them.
inline char* num(char* at, Integer v)
{
    if (v.digits.empty())
        return num(at, v.value < 0, magnitude_of(v.value));
    [[maybe_unused]] const char* const start = at;
    char* end = put_digits(put(at, kNum), v.digits);
    assert(num_within(start, end, kNumRoom));
    return num_end(end, v.value < 0);
}

// The value line: v with its sign, as the literal of a single NUM line.
// The sign takes one byte, and a 32-bit magnitude at most ten.
inline constexpr std::size_t kValueRoom = kNum.size() + 1 + kMaxDigits32 + 1;
static_assert(kValueRoom == kNum.size() + kSignedDecimal32Room + 1,
              "a formatted value stores within its sign and ten digits");
static_assert(kValueRoom >= kNum.size() + 1 + kDigitsRoom + 1,
              "the kept digits are stored whole after the sign");

inline char* value_line(char* at, Integer v)
{
    [[maybe_unused]] const char* const start = at;
    at = put(at, kNum);
    if (v.digits.empty()) {
        at = put_decimal(at, v.value);
    } else {
        *at = '-'; // kept only for a negative number
        at = put_digits(at + (v.value < 0 ? 1 : 0), v.digits);
    }
    at = put(at, "\n");
    assert(at - start <= std::ptrdiff_t{kValueRoom});
    return at;
}

} // namespace lagrange::generator
