// The lines of the machine's language: what each one asks for, decoded from
// its text. The common lines are recognised in place from a few loaded
// bytes; everything else, including every fault, is decoded from the whole
// line, so that one function decides what a line means.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/language.hpp"
#include "common/numbers.hpp"

namespace lagrange::machine {

// A NUM operand: a magnitude that fits in 64 bits (`wide` false), or the
// digits of a wider one, which the exact domains read themselves.
// An instruction's fields are set by the decoders, never by default, as a
// line's decoding is part of the machine's every step; only NUM has a
// literal.
struct Literal {
    bool negative;
    bool wide;
    std::uint64_t magnitude;
    const char* first; // the magnitude's text, without the sign
    std::size_t length;

    std::string_view digits() const { return {first, length}; }
};

struct Instruction {
    Op op;
    Literal literal;
};

// A whole line as decoded: an instruction, or what keeps it from being one.
struct Decoded {
    enum class Kind : std::uint8_t {
        instruction,
        empty,     // the empty line that follows END
        malformed, // NUM with an operand that is not a decimal integer
        unknown,   // anything else
    };
    Kind kind;
    Instruction instruction;
};

// Decodes a whole line, given without its line feed.
Decoded decode_line(std::string_view line);

// Whether a line that begins with `start`, and goes on past it, may still
// be an instruction: only NUM's can be long, and only while its operand is
// digits with no leading zero.
bool may_be_instruction(std::string_view start);

// The name of an instruction for messages ("ADD"), or the line itself,
// quoted, escaped and cut short if long, when it names none.
std::string describe_line(std::string_view line);

// One to seven digits and the line feed after them, read at once from
// eight loaded bytes: returns the line feed, with the digits' value in
// `magnitude`, or null to leave the digits to a loop. Eight bytes from p
// must be readable.
[[gnu::always_inline]] inline const char* read_short_digits(const char* p, std::uint64_t& magnitude)
{
    const DigitWord word = load_digit_word(p);
    if (word.count == 0 || p[word.count] != '\n')
        return nullptr;
    magnitude = digits_value(word);
    return p + word.count;
}

// Decodes the line at `p` in place when it is one of the usual ones, whole
// in the buffer: an operation of three letters, or NUM with up to 18 digits.
// Returns its line feed, or null to leave the line to decode_line. The input
// must be followed by a byte that is neither a digit nor a line feed, and
// eight bytes past that must be readable.
[[gnu::always_inline]] inline const char* decode_in_place(const char* p, Instruction& instruction)
{
    if constexpr (std::endian::native != std::endian::little)
        return nullptr;
    std::uint32_t word;
    std::memcpy(&word, p, sizeof word);
    // An instruction's line, or NUM's text before its operand, as a word.
    constexpr auto key = [](Op op) {
        const std::string_view text = line_of(op);
        return std::uint32_t(std::uint8_t(text[0])) | std::uint32_t(std::uint8_t(text[1])) << 8 |
               std::uint32_t(std::uint8_t(text[2])) << 16 |
               std::uint32_t(std::uint8_t(text[3])) << 24;
    };
    switch (word) {
    case key(Op::dup):
        instruction.op = Op::dup;
        return p + 3;
    case key(Op::swp):
        instruction.op = Op::swp;
        return p + 3;
    case key(Op::sub):
        instruction.op = Op::sub;
        return p + 3;
    case key(Op::mul):
        instruction.op = Op::mul;
        return p + 3;
    case key(Op::pop):
        instruction.op = Op::pop;
        return p + 3;
    case key(Op::inv):
        instruction.op = Op::inv;
        return p + 3;
    case key(Op::add):
        instruction.op = Op::add;
        return p + 3;
    case key(Op::div):
        instruction.op = Op::div;
        return p + 3;
    case key(Op::end):
        instruction.op = Op::end;
        return p + 3;
    case key(Op::num):
        break;
    default:
        return nullptr;
    }
    const char* digits = p + 4;
    const bool negative = *digits == '-';
    digits += negative ? 1 : 0;
    std::uint64_t magnitude = 0;
    const char* end = read_short_digits(digits, magnitude);
    if (end == nullptr) {
        end = digits;
        for (unsigned d; (d = static_cast<unsigned char>(*end) - unsigned{'0'}) < 10; ++end)
            magnitude = magnitude * 10 + d;
    }
    const auto count = end - digits;
    // Leading zeros, no digits at all, or too many for a quick read.
    if (*end != '\n' || count == 0 || count > 18 || (*digits == '0' && count > 1))
        return nullptr;
    instruction.op = Op::num;
    instruction.literal = {negative, false, magnitude, digits, static_cast<std::size_t>(count)};
    return end;
}

} // namespace lagrange::machine
