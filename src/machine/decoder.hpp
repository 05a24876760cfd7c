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

// Whether a line is integers as lagrange reads them, each an optional sign
// and digits, separated by white space: what a case of its input looks
// like, given where programs belong.
bool looks_like_cases(std::string_view line);

// The name of an instruction for messages ("ADD"), or the line itself,
// quoted, escaped and cut short if long, when it names none.
std::string describe_line(std::string_view line);

// Whether a line separates programs: an empty line, or one that holds only
// the carriage return of a CRLF stream, which is refused but still
// separates its programs.
inline bool separates_programs(const Decoded& decoded, std::string_view line)
{
    return decoded.kind == Decoded::Kind::empty || line == "\r";
}

inline bool is_op(const Decoded& decoded, Op op)
{
    return decoded.kind == Decoded::Kind::instruction && decoded.instruction.op == op;
}

// Why a line that decoded to no instruction is none, for its fault; the
// input's first line (`number` 1) may be a case of lagrange's, given in
// place of its program.
std::string why_no_instruction(const Decoded& decoded, std::string_view line, long number);

// A usual line, decoded in place: its instruction and, for NUM, its
// operand, which then fits in a word.
struct ShortLine {
    Op op;
    std::int64_t number;
};

namespace in_place {

// Every instruction's name is three letters, and NUM's operand follows
// its name and a space.
inline constexpr std::size_t kMnemonicSize = 3;
inline constexpr std::size_t kNumPrefix = line_of(Op::num).size();
static_assert([] {
    for (const OpInfo& instruction : kOps)
        if (mnemonic(instruction.op).size() != kMnemonicSize)
            return false;
    return true;
}());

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

constexpr unsigned slot_of(Op op)
{
    return slot(key(op), kMultiplier);
}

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

// The line at `p`, whose first word `word` falls in the slot of `op`.
template <Op op>
[[gnu::always_inline]] inline const char* decode_as(std::uint32_t word, const char* p,
                                                    ShortLine& line)
{
    line.op = op;
    if (word != key(op))
        return nullptr;
    if constexpr (op == Op::num)
        return read_operand(p + kNumPrefix, line.number);
    else
        return p + kMnemonicSize;
}

// One jump on the word's slot to the one instruction whose key falls
// there: a case for each entry of the instruction table, by its place, so
// that each case knows its instruction as a constant, and the steps the
// machine takes after it can be chosen at compile time.
[[gnu::always_inline]] inline const char* decode_by_slot(std::uint32_t word, const char* p,
                                                         ShortLine& line)
{
    static_assert(kOps.size() == 10, "a case below for each entry of the table");
    switch (slot(word, kMultiplier)) {
    case slot_of(kOps[0].op):
        return decode_as<kOps[0].op>(word, p, line);
    case slot_of(kOps[1].op):
        return decode_as<kOps[1].op>(word, p, line);
    case slot_of(kOps[2].op):
        return decode_as<kOps[2].op>(word, p, line);
    case slot_of(kOps[3].op):
        return decode_as<kOps[3].op>(word, p, line);
    case slot_of(kOps[4].op):
        return decode_as<kOps[4].op>(word, p, line);
    case slot_of(kOps[5].op):
        return decode_as<kOps[5].op>(word, p, line);
    case slot_of(kOps[6].op):
        return decode_as<kOps[6].op>(word, p, line);
    case slot_of(kOps[7].op):
        return decode_as<kOps[7].op>(word, p, line);
    case slot_of(kOps[8].op):
        return decode_as<kOps[8].op>(word, p, line);
    case slot_of(kOps[9].op):
        return decode_as<kOps[9].op>(word, p, line);
    default:
        return nullptr;
    }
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
    return in_place::decode_by_slot(word, p, line);
}

// Whether the line at `p` is a usual one, which decode_in_place takes.
inline bool starts_usual_line(const char* p)
{
    ShortLine first;
    return decode_in_place(p, first) != nullptr;
}

} // namespace lagrange::machine
