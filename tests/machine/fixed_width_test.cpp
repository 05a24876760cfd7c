// The domains of real machines' words: int64 and int32, which wrap, and
// float32, which rounds to single precision. Tables of each domain's edges,
// and random programs whose values wrap checked against the integer
// domain's, reduced into the width.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "machine/decoder.hpp"
#include "machine/fixed_width_domain.hpp"
#include "machine/float_domain.hpp"
#include "machine/lines.hpp"
#include "support/domain_cases.hpp"
#include "support/harness.hpp"

namespace {

using lagrange::testing::run_programs;

using lagrange::testing::div_fault;

void check(const std::vector<lagrange::testing::DomainCase>& cases, std::string_view domain)
{
    lagrange::testing::check_cases(cases, domain);
}

std::string out_of_range(int line, std::string_view text)
{
    return "lagrange-run: line " + std::to_string(line) +
           ": number out of the domain's range in '" + std::string(text) + "'\n";
}

TEST(Int64Domain, WrapsAtItsEdgesAndTrapsWhereWebAssemblyDoes)
{
    const std::string least = "-9223372036854775808";
    check(
        {
            {"INV", {least}, least},
            {"NUM -1\nDIV", {least, "7"}, "error -7", div_fault("overflows", least)},
            {"NUM 0\nDIV", {"7"}, "error", div_fault("by zero", "7")},
            {"NUM 1\nADD", {"9223372036854775807"}, least},
            {"NUM 1\nSUB", {least}, "9223372036854775807"},
            {"DUP\nMUL", {"4294967296", "3037000500"}, "0 -9223372036709301616"},
            {"NUM 2\nDIV", {"-7", "7"}, "-3 3"},
            {"NUM -2\nDIV", {"7", "-7"}, "-3 3"},
            {"POP\nNUM 9223372036854775807", {"0"}, "9223372036854775807"},
            {"POP\nNUM " + least, {"0"}, least},
            // The upper half of the bits, as i64.const takes it: least, and
            // so least's magnitude, written by lagrange as NUM and INV, too.
            {"POP\nNUM 9223372036854775808", {"0"}, least},
            {"POP\nNUM 9223372036854775808\nINV", {"0"}, least},
            {"POP\nNUM 18446744073709551615", {"0"}, "-1"},
            {"POP\nNUM 18446744073709551616",
             {"0"},
             "error",
             out_of_range(2, "NUM 18446744073709551616")},
            {"POP\nNUM -9223372036854775809",
             {"0"},
             "error",
             out_of_range(2, "NUM -9223372036854775809")},
            {"POP\nNUM -18446744073709551615",
             {"0"},
             "error",
             out_of_range(2, "NUM -18446744073709551615")},
            {"",
             {least, "9223372036854775807", "-9.223372036854775808e18", "6/-3", "1e3"},
             least + " 9223372036854775807 " + least + " -2 1000"},
        },
        "int64");
}

TEST(Int32Domain, WrapsAtItsEdgesAndTrapsWhereWebAssemblyDoes)
{
    const std::string least = "-2147483648";
    check(
        {
            {"INV", {least}, least},
            {"NUM -1\nDIV", {least, "7"}, "error -7", div_fault("overflows", least)},
            {"NUM 0\nDIV", {"7"}, "error", div_fault("by zero", "7")},
            {"NUM 1\nADD", {"2147483647"}, least},
            {"NUM 1\nSUB", {least}, "2147483647"},
            {"DUP\nMUL", {"65536", "46341"}, "0 -2147479015"},
            {"NUM 2\nDIV", {"-7", "7"}, "-3 3"},
            {"NUM -2\nDIV", {"7", "-7"}, "-3 3"},
            {"POP\nNUM 2147483647", {"0"}, "2147483647"},
            {"POP\nNUM " + least, {"0"}, least},
            // The upper half of the bits, as i32.const takes it.
            {"POP\nNUM 2147483648", {"0"}, least},
            {"POP\nNUM 4294967295", {"0"}, "-1"},
            // Past what i32.const takes, short and long, and on a second
            // line too.
            {"POP\nNUM 4294967296", {"0"}, "error", out_of_range(2, "NUM 4294967296")},
            {"POP\nNUM -2147483649", {"0"}, "error", out_of_range(2, "NUM -2147483649")},
            {"POP\nNUM -4294967295", {"0"}, "error", out_of_range(2, "NUM -4294967295")},
            {"NUM 1\nNUM 9223372036854775808",
             {"0"},
             "error",
             out_of_range(2, "NUM 9223372036854775808")},
            {"NUM 1\nNUM 100000000000000000000",
             {"0"},
             "error",
             out_of_range(2, "NUM 100000000000000000000")},
            {"",
             {least, "2147483647", "-2.147483648e9", "6/-3", "1e3"},
             least + " 2147483647 " + least + " -2 1000"},
        },
        "int32");
}

TEST(Float32Domain, RoundsEachStepToASingle)
{
    check(
        {
            {"NUM 3\nDIV", {"1"}, "0.33333334"},
            {"POP\nNUM 16777217", {"0"}, "16777216"},
            {"POP\nNUM 16777219", {"0"}, "16777220"},
            {"NUM 1\nADD", {"16777216"}, "16777216"},
            {"", {"16777217", "0.1", "1/3", "2.5"}, "16777216 0.1 0.33333334 2.5"},
            {"NUM 0\nDIV", {"1", "-1", "0"}, "inf -inf nan"},
            {"DUP\nMUL", {"1e20", "1e-30"}, "inf 0"},
            {"", {"1e39", "-1e39", "1e-46", "-1e-46", "1e-45"}, "inf -inf 0 -0 1e-45"},
            {"", {"3.4028235e38", "inf", "-inf", "nan"}, "3.4028235e+38 inf -inf nan"},
            {"INV", {"0"}, "-0"},
            {"POP\nNUM -0", {"0"}, "-0"},
            {"POP\nNUM 1" + std::string(39, '0'), {"0"}, "inf"},
        },
        "float32");
}

// A NUM operand or X rounds once, from its digits to the nearest single:
// through a double, each of these would meet a tie and go to the even
// single below.
TEST(Float32Domain, RoundsOnceNeverThroughADouble)
{
    // valgrind converts a 64-bit integer to a single through a double, so
    // the processor's one rounding, which the domain uses, is rounded twice
    // there.
    if (std::getenv("LAGRANGE_WRAPPER") != nullptr)
        GTEST_SKIP() << "under " << std::getenv("LAGRANGE_WRAPPER");
    struct Operand {
        std::string digits;
        float nearest;
    };
    const Operand operands[] = {
        {"72057598332895233", 0x1.000002p56f},      // 2^56 + 2^32 + 1, in place
        {"1152921573326323713", 0x1.000002p60f},    // 2^60 + 2^36 + 1, a word
        {"1180591691223594434561", 0x1.000002p70f}, // 2^70 + 2^46 + 1, past a word
    };
    for (const Operand& operand : operands) {
        for (const bool negative : {false, true}) {
            const std::string line = (negative ? "NUM -" : "NUM ") + operand.digits;
            const float want = negative ? -operand.nearest : operand.nearest;
            const auto decoded = lagrange::machine::decode_line(line);
            lagrange::machine::Float32Domain domain;
            ASSERT_TRUE(domain.load(decoded.instruction.literal));
            float loaded = 0;
            domain.push_literal(loaded);
            EXPECT_EQ(loaded, want) << line;
            const auto x = lagrange::machine::Float32Domain::parse(line.substr(4));
            ASSERT_TRUE(x) << line;
            EXPECT_EQ(*x, want) << line;
            // And as the machine pushes it, in place or not.
            const auto ran = run_programs("POP\n" + line + "\nEND\n\n", {"--domain=float32", "0"});
            const auto in_place =
                run_programs("DUP\nSUB\n" + line + "\nADD\nEND\n\n", {"--domain=float32", "0"});
            EXPECT_EQ(ran.out, in_place.out) << line;
        }
    }
    const auto x = lagrange::machine::Float32Domain::parse("1.00000005960464477539062500001");
    ASSERT_TRUE(x);
    EXPECT_EQ(*x, 0x1.000002p0f);
}

// ---- Wrapping against the integer domain -------------------------------

// A random program of ADD, SUB, MUL, INV, DUP, SWP and POP, whose
// operands lie within `bits` bits, signed, some at the edges of squares
// that wrap.
std::string random_program(std::mt19937_64& random, int bits)
{
    struct Step {
        std::string_view text;
        int needs;  // values on the stack
        int change; // in its depth
    };
    static constexpr Step kSteps[] = {
        {"ADD\n", 2, -1}, {"SUB\n", 2, -1}, {"MUL\n", 2, -1},     {"MUL\n", 2, -1},
        {"INV\n", 1, 0},  {"SWP\n", 2, 0},  {"DUP\nMUL\n", 1, 0}, {"DUP\nPOP\n", 1, 0},
    };
    std::uniform_int_distribution<std::int64_t> operand(
        std::numeric_limits<std::int64_t>::min() >> (64 - bits),
        std::numeric_limits<std::int64_t>::max() >> (64 - bits));
    // Squares that wrap, the last two past 32 bits.
    static const char* const kEdges[] = {"1", "-1", "65536", "46341", "4294967296", "3037000500"};
    const std::size_t edges = bits == 64 ? std::size(kEdges) : std::size(kEdges) - 2;
    std::string text;
    int depth = 1;
    for (int k = 0; k < 30; ++k) {
        const Step& step = kSteps[random() % std::size(kSteps)];
        if (depth < step.needs || random() % 4 == 0) {
            const bool edge = random() % 2 == 0;
            text +=
                "NUM " + (edge ? kEdges[random() % edges] : std::to_string(operand(random))) + "\n";
            ++depth;
        } else {
            text += step.text;
            depth += step.change;
        }
    }
    for (; depth > 1; --depth)
        text += "ADD\n";
    return text + "END\n\n";
}

// The integer domain's value of a line's field, reduced into `bits` bits,
// two's complement.
std::string wrapped(const std::string& exact, int bits)
{
    const mpz_class modulus = mpz_class(1) << bits;
    mpz_class v(exact);
    v %= modulus;
    if (v < 0)
        v += modulus;
    if (v >= modulus / 2)
        v -= modulus;
    return v.get_str();
}

std::vector<std::string> fields_of(const std::string& text)
{
    std::vector<std::string> fields;
    std::string field;
    for (const char c : text) {
        if (c == ' ' || c == '\n') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    return fields;
}

TEST(FixedWidthDomains, WrapAsTheIntegerDomainReducedIntoTheirWidth)
{
    std::mt19937_64 random(31);
    for (const int bits : {64, 32}) {
        const std::string domain = "--domain=int" + std::to_string(bits);
        const std::string least = bits == 64 ? "-9223372036854775808" : "-2147483648";
        const std::string most = bits == 64 ? "9223372036854775807" : "2147483647";
        const std::vector<std::string_view> xs = {"0", "-1", "3", least, most};
        std::string programs;
        for (int p = 0; p < 300; ++p)
            programs += random_program(random, bits);
        std::vector<std::string_view> exact_args = {"--domain=integer"};
        std::vector<std::string_view> width_args = {domain};
        exact_args.insert(exact_args.end(), xs.begin(), xs.end());
        width_args.insert(width_args.end(), xs.begin(), xs.end());
        const auto exact = run_programs(programs, exact_args);
        const auto width = run_programs(programs, width_args);
        ASSERT_EQ(exact.err, "");
        ASSERT_EQ(width.err, "");
        std::vector<std::string> want;
        for (const std::string& value : fields_of(exact.out))
            want.push_back(wrapped(value, bits));
        EXPECT_EQ(fields_of(width.out), want) << domain;
    }
}

// ---- NUM operands against a plain model ---------------------------------

// What a NUM operand is in `bits` bits, as i32.const and i64.const read
// one: the value of its bit pattern, when it lies from -2^(bits-1) to
// 2^bits - 1; nothing past that.
std::optional<std::string> model_operand(const mpz_class& v, int bits)
{
    const mpz_class top = mpz_class(1) << bits;
    if (v < -(top / 2) || v >= top)
        return std::nullopt;
    return wrapped(v.get_str(), bits);
}

// The in-place decoder reads NUM operands of up to 18 digits.
const mpz_class kInPlaceBound("1000000000000000000");

// Operands on both sides of every edge: the signed and unsigned ends of the
// width, the 64-bit words' end, and the 18 digits the in-place decoder reads
// (past which the general decoder's literal takes over), each with either
// sign; and random ones of every size up to 66 bits.
std::vector<mpz_class> edge_operands(unsigned long seed)
{
    const mpz_class one = 1;
    const mpz_class edges[] = {one << 31, one << 32, one << 63, one << 64, kInPlaceBound, 0};
    std::vector<mpz_class> operands;
    for (const mpz_class& edge : edges)
        for (int offset = -3; offset <= 3; ++offset)
            for (const int sign : {1, -1})
                operands.emplace_back(sign * (edge + offset));
    gmp_randclass random(gmp_randinit_default);
    random.seed(seed);
    for (int k = 0; k < 2000; ++k) {
        const mpz_class v = random.get_z_bits(random.get_z_range(66) + 1);
        operands.emplace_back(k % 2 == 0 ? v : mpz_class(-v));
    }
    return operands;
}

// Each operand through both of the domain's ways in, held to the model: the
// general decoder's literal (load), and, for an operand of up to 18 digits,
// the in-place decoder's word (holds_word, push_word).
template <class Domain>
void check_ways_in(const std::vector<mpz_class>& operands, int bits)
{
    using lagrange::machine::LineReader;
    for (const mpz_class& v : operands) {
        const std::string line = "NUM " + v.get_str();
        const auto want = model_operand(v, bits);

        Domain domain;
        const auto decoded = lagrange::machine::decode_line(line);
        ASSERT_EQ(decoded.kind, lagrange::machine::Decoded::Kind::instruction) << line;
        const bool loaded = domain.load(decoded.instruction.literal);
        EXPECT_EQ(loaded, want.has_value()) << line;
        if (loaded && want) {
            typename Domain::Value pushed = 0;
            domain.push_literal(pushed);
            EXPECT_EQ(std::to_string(pushed), *want) << line;
        }

        std::string buffer = line + "\n";
        buffer.append(LineReader::kPadding + 1, LineReader::kSentinel);
        lagrange::machine::ShortLine in_place{};
        const bool short_line = lagrange::machine::decode_in_place(buffer.data(), in_place);
        EXPECT_EQ(short_line, abs(v) < kInPlaceBound) << line;
        if (!short_line)
            continue;
        EXPECT_EQ(Domain::holds_word(in_place.number), want.has_value()) << line;
        if (want) {
            typename Domain::Value pushed = 0;
            Domain::push_word(pushed, in_place.number);
            EXPECT_EQ(std::to_string(pushed), *want) << line;
        }
    }
}

TEST(FixedWidthDomains, ReadNumOperandsAsWebAssemblyConstants)
{
    const auto operands = edge_operands(35);
    check_ways_in<lagrange::machine::Int32Domain>(operands, 32);
    check_ways_in<lagrange::machine::Int64Domain>(operands, 64);
}

// And through the whole machine, which picks the way in: each operand a
// program of its own, giving the model's value or faulting on its line.
TEST(FixedWidthDomains, RunNumOperandsAsTheModelReadsThem)
{
    const auto operands = edge_operands(36);
    for (const int bits : {32, 64}) {
        std::string programs;
        std::string want_out;
        std::string want_err;
        int line = 0;
        for (const mpz_class& v : operands) {
            const std::string operand = "NUM " + v.get_str();
            programs += "POP\n" + operand + "\nEND\n\n";
            const auto want = model_operand(v, bits);
            want_out += want.value_or("error") + "\n";
            if (!want)
                want_err += out_of_range(line + 2, operand);
            line += 4;
        }
        const std::string domain = "--domain=int" + std::to_string(bits);
        const auto ran = run_programs(programs, {domain, "0"});
        EXPECT_EQ(ran.out, want_out) << domain;
        EXPECT_EQ(ran.err, want_err) << domain;
    }
}

} // namespace
