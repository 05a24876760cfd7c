// The rule for an integer of the input, and the two ways the reader reads
// one: the fast way must only ever be a faster way to the same answer.
#include "generator/integer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generator/reader.hpp"
#include "support/memory_ends.hpp"

namespace {

using lagrange::generator::DigitRun;
using lagrange::generator::Reader;
using lagrange::generator::Token;
using lagrange::testing::MemorySource;

// The first token of `input`, with the input served `chunk` bytes a read.
Token first_token(const std::string& input, std::size_t chunk)
{
    MemorySource source(input, chunk);
    Reader reader(source, [] {});
    return reader.next();
}

// Tokens at the edges of the rule: every byte after a digit, the edges of
// 2^31, 2^32 and 2^64, long runs of zeros and long tokens.
std::vector<std::string> edge_tokens()
{
    std::vector<std::string> tokens;
    for (int byte = 0; byte < 256; ++byte) {
        const std::string b(1, static_cast<char>(byte));
        for (const char* digits : {"1", "-7", "1234567", "+12", "0"})
            tokens.push_back(digits + b + " ");
        tokens.push_back("12" + b + "3 ");
    }
    for (std::string edge : {"2147483647", "2147483648", "2147483649", "4294967295", "4294967296",
                             "4294967297", "18446744073709551615", "18446744073709551616",
                             "18446744073709551617", "36893488147419103232"}) {
        for (const char* sign : {"", "-", "+"})
            tokens.push_back(sign + edge + " ");
    }
    tokens.push_back(std::string(100'000, '0') + "2147483647 ");
    tokens.push_back(std::string("-").append(100'000, '0').append("2147483648 "));
    tokens.push_back(std::string("1").append(100'000, '0').append("5 "));
    tokens.push_back(std::string(1000, '9') + " ");
    tokens.emplace_back("12345678 ");
    tokens.emplace_back("00000001 ");
    return tokens;
}

// Whole in one buffer, a token is read in place (by the eight-byte way
// where it applies); one byte per read, it can only be read byte by byte.
TEST(Integer, BothReaderPathsAgreeOnEveryToken)
{
    for (const std::string& token : edge_tokens()) {
        const Token in_place = first_token(token, 1 << 20);
        const Token bytewise = first_token(token, 1);
        const std::string shown = token.substr(0, 40);
        EXPECT_EQ(in_place.kind, bytewise.kind) << shown;
        EXPECT_EQ(in_place.value, bytewise.value) << shown;
    }
}

// Where the eight-byte way answers at all, the plain way gives the same
// end and magnitude.
TEST(Integer, TheShortWayAgreesWithThePlainWay)
{
    int answered = 0;
    for (std::string token : edge_tokens()) {
        token.append(8, 'x'); // eight readable bytes from the first digit
        const char* p = token.data() + (token[0] == '-' || token[0] == '+' ? 1 : 0);
        std::uint64_t fast = 0;
        std::uint64_t plain = 0;
        lagrange::generator::ShortDigits text;
        const char* fast_end = lagrange::generator::read_short_digits(p, fast, text);
        if (fast_end == nullptr)
            continue;
        ++answered;
        EXPECT_EQ(fast_end, lagrange::generator::read_digits(p, token[0] == '-', plain)) << token;
        EXPECT_EQ(fast, plain) << token;
        EXPECT_EQ(std::string(p, fast_end),
                  std::string(reinterpret_cast<const char*>(&text.packed), text.size()))
            << token;
    }
    EXPECT_GT(answered, 10); // the table does reach the fast way
}

// A run of digits stops growing once it has left the range, so no number
// of further digits can bring it back: the state is a fixed point.
TEST(Integer, ALongRunOfDigitsCannotWrapBackIntoRange)
{
    DigitRun run;
    run.push('1');
    int digits = 1;
    for (std::uint64_t last = 0; run.magnitude() != last; ++digits) {
        last = run.magnitude();
        run.push('0');
    }
    EXPECT_LE(digits, 12);
    const std::uint64_t stuck = run.magnitude();
    for (int i = 0; i < 1000; ++i)
        run.push(i % 2 == 0 ? '0' : '9');
    EXPECT_EQ(run.magnitude(), stuck);
    EXPECT_FALSE(run.fits(false));
    EXPECT_FALSE(run.fits(true));

    DigitRun edge;
    for (char c : std::string("2147483648"))
        edge.push(c);
    EXPECT_FALSE(edge.fits(false));
    EXPECT_TRUE(edge.fits(true));
    EXPECT_FALSE(DigitRun().fits(false)); // no digit, no number
}

} // namespace
