// The two line decoders, held to one answer: decode_in_place, which the
// machine runs on the usual lines, and decode_line, which decides every
// other line. A line the first takes must mean to it what it means to the
// second, and each instruction's own line must be one it takes.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "common/language.hpp"
#include "machine/decoder.hpp"
#include "machine/lines.hpp"

namespace {

using lagrange::kOps;
using lagrange::Op;
using lagrange::machine::decode_in_place;
using lagrange::machine::decode_line;
using lagrange::machine::Decoded;
using lagrange::machine::LineReader;
using lagrange::machine::ShortLine;

// What decode_in_place makes of `line`, laid out as the line reader lays
// out its buffer: the line feed, the sentinel, then the padding.
struct InPlace {
    bool taken;
    ShortLine decoded;
};

InPlace in_place(const std::string& line)
{
    std::string buffer = line + "\n";
    buffer.append(LineReader::kPadding + 1, LineReader::kSentinel);
    ShortLine decoded{Op::end, 0};
    const char* end = decode_in_place(buffer.data(), decoded);
    if (end != nullptr) {
        EXPECT_EQ(end, buffer.data() + line.size()) << "'" << line << "' ends at its line feed";
    }
    return {end != nullptr, decoded};
}

// Both decoders agree on `line`: where decode_in_place takes it, decode_line
// finds the same instruction and operand. Returns whether it was taken.
bool agree(const std::string& line)
{
    const InPlace fast = in_place(line);
    if (!fast.taken)
        return false;
    const Decoded plain = decode_line(line);
    EXPECT_EQ(plain.kind, Decoded::Kind::instruction) << "'" << line << "'";
    EXPECT_EQ(plain.instruction.op, fast.decoded.op) << "'" << line << "'";
    if (plain.instruction.op == Op::num) {
        const auto& literal = plain.instruction.literal;
        EXPECT_FALSE(literal.wide) << line;
        const auto magnitude = static_cast<std::int64_t>(literal.magnitude);
        EXPECT_EQ(fast.decoded.number, literal.negative ? -magnitude : magnitude) << line;
    }
    return true;
}

// Each instruction's line, and the near misses of each: one letter
// changed, lower case, a trailing space or NUL, the mnemonic doubled. A
// near miss is an unknown instruction to both decoders.
TEST(Decoders, EveryInstructionDecodesInPlaceAndNoNearMissDoes)
{
    for (const auto& entry : kOps) {
        const std::string mnemonic(lagrange::mnemonic(entry.op));
        if (entry.op == Op::num)
            continue;
        EXPECT_TRUE(agree(mnemonic)) << mnemonic << " is left to the general decoder";
        EXPECT_EQ(in_place(mnemonic).decoded.op, entry.op) << mnemonic;

        std::vector<std::string> misses;
        for (std::size_t i = 0; i < mnemonic.size(); ++i)
            for (const char other : {'A', 'P', 'U', 'Z', '@', '['}) {
                std::string changed = mnemonic;
                changed[i] = changed[i] == other ? 'Q' : other;
                misses.push_back(changed);
            }
        std::string lower = mnemonic;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        misses.push_back(lower);
        misses.push_back(mnemonic + " ");
        misses.push_back(mnemonic + std::string(1, '\0'));
        misses.push_back(mnemonic + mnemonic);
        misses.push_back(mnemonic.substr(0, 2));
        for (const std::string& miss : misses) {
            EXPECT_FALSE(in_place(miss).taken) << "'" << miss << "' taken for " << mnemonic;
            EXPECT_EQ(decode_line(miss).kind, Decoded::Kind::unknown) << "'" << miss << "'";
        }
    }
}

// NUM's operands: those the usual lines have are taken in place with the
// value the general decoder reads; the rest, malformed or past 18 digits
// or -0, are left to it.
TEST(Decoders, NumOperandsInPlaceReadAsTheGeneralDecoderReadsThem)
{
    const struct {
        std::string operand;
        bool in_place;
    } rows[] = {
        {"0", true},
        {"7", true},
        {"-7", true},
        {"91", true},
        {"1234567", true},  // one word of digits
        {"12345678", true}, // a digit past the first word
        {"-37667520", true},
        {"12345678901234", true},
        {"123456789012345678", true}, // 18 digits, the most taken in place
        {"-999999999999999999", true},
        {"1234567890123456789", false}, // 19 digits
        {"9223372036854775808", false},
        {"-0", false}, // the float domain keeps its sign
        {"007", false},
        {"00", false},
        {"", false},
        {"-", false},
        {"+5", false},
        {" 5", false},
        {"5 ", false},
        {"1e3", false},
        {"12a", false},
        {"1234567a", false},
        {"--5", false},
    };
    for (const auto& row : rows) {
        const std::string line = "NUM " + row.operand;
        EXPECT_EQ(agree(line), row.in_place) << "'" << line << "'";
    }
    for (const char* miss : {"NUM", "NUM7", "num 7", "NUM  7", "NUMM 7", "NUU 7"})
        EXPECT_FALSE(in_place(miss).taken) << "'" << miss << "'";
}

// Random operands of every length up to past 64 bits, both signs: where
// the line is taken in place, the two decoders give the same value.
TEST(Decoders, RandomOperandsReadAlike)
{
    std::mt19937_64 random(5);
    int taken = 0;
    for (int i = 0; i < 20000; ++i) {
        const int digits = 1 + static_cast<int>(random() % 21);
        std::string operand(1, static_cast<char>('1' + random() % 9));
        while (static_cast<int>(operand.size()) < digits)
            operand += static_cast<char>('0' + random() % 10);
        if (random() % 2)
            operand.insert(0, 1, '-');
        if (agree("NUM " + operand))
            ++taken;
        else
            EXPECT_GT(digits, 18) << operand << " is left to the general decoder";
    }
    EXPECT_GT(taken, 10000);
}

} // namespace
