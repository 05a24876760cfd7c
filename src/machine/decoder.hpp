// The lines of the machine's language: what each one asks for, decoded from
// its text. The common lines are recognised in place from a few loaded
// bytes; everything else, including every fault, is decoded from the whole
// line, so that one function decides what a line means.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/language.hpp"
#include "common/numbers.hpp"
#include "machine/literal.hpp"

namespace lagrange::machine {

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
// digits with no leading zero. The first `approved` bytes are known to
// pass already, so that a long line is checked once, as it comes.
bool may_be_instruction(std::string_view start, std::size_t approved);

// The name of an instruction for messages ("ADD"), or the line itself,
// quoted, escaped and cut short if long, when it names none.
std::string describe_line(std::string_view line);

// A usual line, decoded in place: its instruction and, for NUM, its
// operand, which then fits in a word.
struct ShortLine {
    Op op;
    std::int64_t number;
};

namespace in_place {

// A line's first four bytes as one little-endian word: an instruction's
// whole line, or NUM's text before its operand.
constexpr std::uint32_t key(Op op)
{
    const std::string_view text = line_of(op);
    return std::uint32_t(std::uint8_t(text[0])) | std::uint32_t(std::uint8_t(text[1])) << 8 |
           std::uint32_t(std::uint8_t(text[2])) << 16 | std::uint32_t(std::uint8_t(text[3])) << 24;
}

// Where a word falls among sixteen slots: by a multiplier that sends each
// instruction's key to a slot of its own, a perfect hash. The smallest odd
// such multiplier (odd, as a multiplicative hash's is, so that the product
// loses no bit of the word; 134060 is the smallest of all), found by a
// search, and checked here.
constexpr unsigned slot(std::uint32_t word, std::uint32_t multiplier)
{
    return (word * multiplier) >> 28;
}

inline constexpr std::uint32_t kMultiplier = 136871;

static_assert(
    [] {
        unsigned taken = 0;
        for (const OpInfo& candidate : kOps)
            taken |= 1u << slot(key(candidate.op), kMultiplier);
        return std::popcount(taken) == static_cast<int>(kOps.size());
    }(),
    "each instruction's key has a slot of its own");

// Each slot's instruction and its key; a slot no instruction takes holds
// a key no line's first bytes can be, as its first byte is a zero.
struct SlotEntry {
    std::uint32_t key = 0;
    Op op = Op::end;
};

inline constexpr std::array<SlotEntry, 16> kSlots = [] {
    std::array<SlotEntry, 16> slots{};
    for (const OpInfo& instruction : kOps)
        slots[slot(key(instruction.op), kMultiplier)] = {key(instruction.op), instruction.op};
    return slots;
}();

// Powers of ten by how many digits a word held.
inline constexpr std::uint64_t kScale[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

// NUM's operand at p, in place: an optional minus sign, then one to 18
// digits with no leading zero and the line feed after them. Returns the
// line feed, or null. -0 is left to the general decoder: a word has no
// negative zero, and the float domain keeps its sign. The digits are read seven at a time from
// loaded words (common/numbers.hpp).
[[gnu::always_inline]] inline const char* read_operand(const char* p, std::int64_t& number)
{
    const bool negative = *p == '-';
    const char* const first = p + (negative ? 1 : 0);
    DigitWord word = load_digit_word(first);
    if (word.count == 0 || (*first == '0' && (word.count > 1 || negative)))
        return nullptr;
    std::uint64_t magnitude = digits_value(word);
    const char* end = first + word.count;
    while (word.count == 7) { // there may be more
        word = load_digit_word(end);
        if (word.count == 0)
            break;
        if (end + word.count - first > 18)
            return nullptr;
        magnitude = magnitude * kScale[word.count] + digits_value(word);
        end += word.count;
    }
    if (*end != '\n')
        return nullptr;
    const auto value = static_cast<std::int64_t>(magnitude);
    number = negative ? -value : value;
    return end;
}

} // namespace in_place

// Decodes the line at `p` in place when it is one of the usual ones, whole
// in the buffer: an operation of three letters, or NUM with up to 18 digits.
// Returns its line feed, or null to leave the line to decode_line. The input
// must be followed by a byte that is neither a digit nor a line feed, and
// eight bytes past that must be readable.
[[gnu::always_inline]] inline const char* decode_in_place(const char* p, ShortLine& line)
{
    if constexpr (std::endian::native != std::endian::little)
        return nullptr;
    std::uint32_t word;
    std::memcpy(&word, p, sizeof word);
    // One load of the word's slot, then one comparison with the key there.
    const in_place::SlotEntry& entry = in_place::kSlots[in_place::slot(word, in_place::kMultiplier)];
    if (word != entry.key)
        return nullptr;
    line.op = entry.op;
    if (entry.op == Op::num)
        return in_place::read_operand(p + line_of(Op::num).size(), line.number);
    return p + mnemonic(entry.op).size();
}

} // namespace lagrange::machine
