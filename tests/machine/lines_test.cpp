// Reading the input: lines of any length across reads of any size, and
// finished lines handed on before the machine waits for more input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "common/quote.hpp"
#include "common/stream.hpp"
#include "machine/decoder.hpp"
#include "machine/lines.hpp"
#include "machine/tool.hpp"
#include "support/harness.hpp"

namespace {

using lagrange::Source;
using lagrange::machine::LineReader;
using lagrange::testing::MemorySource;
using lagrange::testing::run_programs;
using lagrange::testing::StringSink;

bool hold(std::string_view, std::size_t)
{
    return true;
}
bool pass_over(std::string_view, std::size_t)
{
    return false;
}

// Reads through `source`, checking that the reader has said it would wait
// before each read: once, and since the read before.
class WatchedSource final : public Source {
public:
    WatchedSource(Source& source, const int& waits) : source_(source), waits_(waits) {}

    std::size_t read(std::span<char> into) override
    {
        ++reads;
        EXPECT_EQ(waits_, reads) << "read " << reads << " without its wait";
        return source_.read(into);
    }

    int reads = 0;

private:
    Source& source_;
    const int& waits_;
};

std::vector<std::string> all_lines(std::string_view input, std::size_t chunk, std::size_t block,
                                   int& waits, LineReader::HoldWhole hold_whole = hold)
{
    waits = 0;
    MemorySource source(input, chunk);
    WatchedSource watched(source, waits);
    LineReader reader(
        watched, [&waits] { ++waits; }, block);
    std::vector<std::string> lines;
    while (auto line = reader.next_line(hold_whole))
        lines.emplace_back(*line);
    EXPECT_EQ(waits, watched.reads) << "a wait with no read after it";
    return lines;
}

// Each read may block, so the reader says it will wait before every one:
// the input needs at least one read for each `chunk` bytes, and one more
// to find its end.
TEST(LineReader, GivesEveryLineWhateverTheReadsAndTheBlock)
{
    const std::string long_line(1000, 'x');
    const std::string input = "a\n\nbc\n" + long_line + "\nlast";
    const std::vector<std::string> expected{"a", "", "bc", long_line, "last"};
    for (std::size_t chunk : {1, 2, 3, 5, 64, 100000})
        for (std::size_t block : {1, 4, 16, 1 << 16}) {
            int waits = 0;
            EXPECT_EQ(all_lines(input, chunk, block, waits), expected)
                << "chunk " << chunk << ", block " << block;
            const std::size_t least = (input.size() + chunk - 1) / chunk + 1;
            EXPECT_GE(static_cast<std::size_t>(waits), least)
                << "chunk " << chunk << ", block " << block;
        }
}

TEST(LineReader, EndsWithNothingAfterAFinalLineFeed)
{
    int waits = 0;
    EXPECT_EQ(all_lines("one\n", 100, 16, waits), std::vector<std::string>{"one"});
    EXPECT_EQ(all_lines("", 100, 16, waits), std::vector<std::string>{});
    EXPECT_EQ(all_lines("\n", 100, 16, waits), std::vector<std::string>{""});
}

// Asks for no more than it is given each time, noting the largest read it
// was offered: the reader's buffer.
class Measured final : public Source {
public:
    Measured(std::string_view bytes, std::size_t chunk) : source_(bytes, chunk) {}

    std::size_t read(std::span<char> into) override
    {
        largest_request = std::max(largest_request, into.size());
        return source_.read(into);
    }

    std::size_t largest_request = 0;

private:
    MemorySource source_;
};

// A line longer than a block that is not held: its first bytes, a mark for
// what was passed over and its last byte, whatever the reads, with the
// buffer no larger than for a short line, and the lines after it whole.
TEST(LineReader, PassesOverALineItDoesNotHold)
{
    constexpr std::size_t block = 4096;
    for (const std::size_t length : {block + 1, block + 7, std::size_t{3} << 20})
        for (const char last : {'z', '\r'})
            for (const std::size_t chunk : {std::size_t{1} << 30, block / 3, std::size_t{1}}) {
                if (chunk == 1 && length > block * 2)
                    continue; // a million reads of one byte add nothing
                std::string line = std::to_string(length) + "@";
                line.resize(length - 1, 'y');
                line += last;
                const std::string input = "first\n" + line + "\nafter\nlast";
                Measured source(input, chunk);
                int waits = 0;
                LineReader reader(
                    source, [&waits] { ++waits; }, block);
                std::vector<std::string> got;
                while (auto text = reader.next_line(pass_over))
                    got.emplace_back(*text);
                std::string passed = line.substr(0, lagrange::kShownBytes);
                passed += LineReader::kPassedOver;
                passed += last;
                EXPECT_EQ(got, (std::vector<std::string>{"first", passed, "after", "last"}))
                    << "length " << length << ", chunk " << chunk;
                EXPECT_LE(source.largest_request, block) << "length " << length;
            }
}

// Memory that runs out as the reader is about to wait, when a worker's
// held output grows, throws from within a read, passing over a line or
// holding it. At each wait in turn: the reader goes on from the bytes it
// kept, never past what it read, and the lines after the long one come
// whole.
TEST(LineReader, GoesOnFromWhereItStoodWhenAWaitThrows)
{
    constexpr std::size_t block = 4096;
    const std::string input = "first\n" + std::string(3 * block, 'y') + "\nafter\nlast";
    for (const LineReader::HoldWhole hold_whole : {hold, pass_over})
        for (int failing = 1;; ++failing) {
            MemorySource source(input, block / 3);
            int waits = 0;
            LineReader reader(
                source,
                [&waits, failing] {
                    if (++waits == failing)
                        throw std::bad_alloc();
                },
                block);
            std::vector<std::string> got;
            std::vector<bool> cut;
            for (int calls = 0; calls < 100; ++calls) {
                try {
                    const auto line = reader.next_line(hold_whole);
                    ASSERT_LE(reader.unread().size(), input.size()) << "wait " << failing;
                    if (!line)
                        break;
                    got.emplace_back(*line);
                    cut.push_back(reader.cut_for_memory());
                } catch (const std::bad_alloc&) {
                    ASSERT_LE(reader.unread().size(), input.size()) << "wait " << failing;
                }
            }
            ASSERT_GE(got.size(), 2U) << "wait " << failing;
            // Each of the two whole, or, where memory ran out as it was
            // held, passed over: what of it was at hand, the mark and its
            // last byte.
            for (const std::size_t back : {1, 2}) {
                const std::string_view want = back == 2 ? "after" : "last";
                const std::string_view line = got[got.size() - back];
                const bool passed_over =
                    cut[cut.size() - back] && line.size() >= 2 &&
                    want.starts_with(line.substr(0, line.size() - 2)) &&
                    line.ends_with(std::string{LineReader::kPassedOver} + want.back());
                EXPECT_TRUE(line == want || passed_over)
                    << "wait " << failing << ": " << lagrange::quote(line) << " for " << want;
            }
            if (failing > waits)
                break; // past the last wait: nothing threw
        }
}

// A line held whole, as NUM's operand is, however long: the buffer grows to
// hold it.
TEST(LineReader, HoldsALineWholeWhileAsked)
{
    const std::string digits(std::size_t{3} << 20, '7');
    int waits = 0;
    EXPECT_EQ(all_lines("a\n" + digits + "\nb", 4096, 4096, waits),
              (std::vector<std::string>{"a", digits, "b"}));
}

// Programs with operands far longer than the reader's 64 KiB block give
// the same lines whatever size the reads are.
TEST(LineReader, ProgramsCutAnywhereGiveTheSameValues)
{
    const std::string huge = "7" + std::string(150000, '3');
    const std::string input = "POP\nNUM " + huge + "\nNUM " + huge +
                              "\nDIV\nEND\n\nNUM 2\nMUL\nEND\n\nNUM " + huge + "\nADD\nNUM " +
                              huge + "\nSUB\nEND\n\n";
    const std::string expected = "1\n6\n3\n";
    for (std::size_t chunk : {std::size_t{1} << 30, std::size_t{4096}, std::size_t{17}}) {
        auto ran = run_programs(input, {"3"}, chunk);
        EXPECT_EQ(ran.status, 0) << ran.err;
        EXPECT_EQ(ran.out, expected) << "chunk " << chunk;
    }
    // Every cut of a short stream, one byte at a time included.
    const std::string shortish = "DUP\nMUL\nEND\n\nNUM -12\nSUB\nEND\n\nPOP\nEND\n\n";
    for (std::size_t chunk = 1; chunk <= shortish.size(); ++chunk)
        EXPECT_EQ(run_programs(shortish, {"-1/2"}, chunk).out, "1/4\n23/2\nnone\n");
}

std::string junk(std::size_t length)
{
    return "JUNK" + std::string(length - 4, 'j');
}

// Messages as lagrange-run writes them: each line of `lines` after its
// name, with each {} in it standing for `shown`.
std::string messages(std::string_view lines, std::string_view shown)
{
    std::string out;
    for (std::size_t at = 0; at < lines.size();) {
        const std::size_t eol = lines.find('\n', at);
        out += "lagrange-run: ";
        for (std::string_view line = lines.substr(at, eol + 1 - at); !line.empty();) {
            const std::size_t hole = line.find("{}");
            out += line.substr(0, hole);
            if (hole == std::string_view::npos)
                break;
            out += shown;
            line.remove_prefix(hole + 2);
        }
        at = eol + 1;
    }
    return out;
}

// A long line that is refused or skipped costs the program what a short
// one does: the same message, quoted from its first bytes, the same output
// line, and the next program runs. Each row is run with its line just past
// the quoted bytes, past the reader's block, and of megabytes.
TEST(LongLines, ARefusedOrSkippedLineGivesWhatAShortOneDoes)
{
    using Line = std::string (*)(std::size_t length);
    struct Row {
        std::string before; // the input up to the long line
        Line line;
        std::string after;
        std::string out;
        std::string err;       // {} stands for the line, quoted
        bool may_hold = false; // whether the line may be held whole
    };
    const Line digits_then_junk = [](std::size_t length) {
        return "NUM " + std::string(length - 5, '7') + "x";
    };
    const Line junk_after_digits = [](std::size_t length) {
        return "NUM 12x" + std::string(length - 7, '7');
    };
    const Line carriage_return = [](std::size_t length) { return junk(length - 1) + "\r"; };
    const Line operand = [](std::size_t length) { return "NUM " + std::string(length - 4, '7'); };
    const std::string good = "NUM 2\nMUL\nEND\n\n"; // 6 at X = 3
    const std::string underflow = "line 2: stack underflow: POP needs 1 value, the stack holds 0\n";
    const std::vector<Row> rows{
        {"NUM 1\n", junk, "\nEND\n\n" + good, "error\n6\n", "line 2: unknown instruction {}\n"},
        {"", junk, "\nEND\n\n" + good, "error\n6\n", "line 1: unknown instruction {}\n"},
        {"NUM 1\n", digits_then_junk, "\nEND\n\n" + good, "error\n6\n",
         "line 2: malformed number in {}\n", true},
        {"NUM 1\n", junk_after_digits, "\nEND\n\n" + good, "error\n6\n",
         "line 2: malformed number in {}\n"},
        {"NUM 1\n", carriage_return, "\nEND\n\n" + good, "error\n6\n",
         "line 2: the line ends with a carriage return; programs use LF line ends\n"},
        // The last line of the input, with no line feed.
        {good + "NUM 1\n", junk, "", "6\nerror\n",
         "line 6: unknown instruction {}\nline 6: the input ends inside a program\n"},
        // Skipped after a fault, even a valid operand: nothing more is said.
        {"POP\nPOP\n", junk, "\nEND\n\n" + good, "error\n6\n", underflow},
        {"POP\nPOP\n", operand, "\nEND\n\n" + good, "error\n6\n", underflow},
        // In place of the empty line after END: reported, then the first
        // line of a program of its own.
        {"NUM 1\nADD\nEND\n", junk, "\nEND\n\n" + good, "error\nerror\n6\n",
         "line 4: expected an empty line after END, found {}\nline 4: unknown instruction {}\n"},
    };
    for (const Row& row : rows)
        for (const std::size_t length :
             {std::size_t{40}, std::size_t{70000}, std::size_t{5} << 20}) {
            const std::string line = row.line(length);
            const std::string shown = "'" + line.substr(0, lagrange::kShownBytes) + "...'";
            for (const std::size_t chunk : {std::size_t{1} << 30, std::size_t{4099}})
                for (const std::string_view jobs : {"--jobs=1", "--jobs=2"}) {
                    const std::string input = row.before + line + row.after;
                    Measured in(input, chunk);
                    StringSink out;
                    StringSink err;
                    const std::vector<std::string_view> args{jobs, "3"};
                    const int status = lagrange::machine::tool(args, in, out, err);
                    const std::string where = row.before + line.substr(0, 8) + "..., length " +
                                              std::to_string(length) + ", " + std::string(jobs);
                    EXPECT_EQ(status, 1) << where;
                    EXPECT_EQ(out.text, row.out) << where;
                    EXPECT_EQ(err.text, messages(row.err, shown)) << where;
                    // One thread reads a block at a time; several read a
                    // piece ahead.
                    if (!row.may_hold && jobs == "--jobs=1") {
                        EXPECT_LE(in.largest_request, lagrange::kBlockSize) << where;
                    }
                }
        }
}

// Whether a line may go on to be an instruction, against a model: it may
// when one more digit makes it a valid NUM line. Past the first bytes the
// rule is exact; before, a line is held rather than lost.
TEST(LongLines, HeldWholeOnlyWhileItMayBeAnInstruction)
{
    using lagrange::machine::decode_line;
    using lagrange::machine::may_be_instruction;
    for (const std::string_view start : {"NUM",
                                         "NUM ",
                                         "NUM -",
                                         "NUM 0",
                                         "NUM -0",
                                         "NUM 7",
                                         "NUM 12",
                                         "NUM -12",
                                         "NUM 123",
                                         "NUM -00",
                                         "NUM 012",
                                         "NUM 12x",
                                         "NUM -1x",
                                         "NUM  12",
                                         "NUM +12",
                                         "NUM 1234567890123",
                                         "NUM -123456789012345678901234567890",
                                         "NUM 12345678901234567890123456789x",
                                         "NUM 0000000",
                                         "DUPDUPDUP",
                                         "END\nEND\n",
                                         "NUM12345",
                                         "JUNKJUNKJUNK",
                                         "num 1234"}) {
        const auto next = std::string(start) + "7";
        const bool model = decode_line(next).kind == lagrange::machine::Decoded::Kind::instruction;
        if (start.size() >= 7) {
            EXPECT_EQ(may_be_instruction(start, 0), model) << start;
        } else if (model) {
            EXPECT_TRUE(may_be_instruction(start, 0)) << start;
        }
        // Asked again as more comes, of a start it let through, it answers
        // as it does of the whole.
        for (std::size_t approved = 1; approved < start.size(); ++approved) {
            if (may_be_instruction(start.substr(0, approved), 0)) {
                EXPECT_EQ(may_be_instruction(start, approved), may_be_instruction(start, 0))
                    << start << " after " << approved;
            }
        }
    }
}

// Junk after many valid digits is found as it comes, and the digits held
// before it are let go then: the reader's buffer stays near what held
// them, not what the whole line would take.
TEST(LongLines, JunkAfterLongDigitsIsFoundAsItComes)
{
    constexpr std::size_t block = 4096;
    const std::string digits = "NUM 1" + std::string(4 * block, '2');
    const std::string line = digits + "x" + std::string(64 * block, '3');
    const std::string input = "POP\n" + line + "\nEND\n";
    Measured source(input, block);
    LineReader reader(
        source, [] {}, block);
    std::vector<std::string> got;
    while (auto text = reader.next_line(lagrange::machine::may_be_instruction))
        got.emplace_back(*text);
    std::string passed = line.substr(0, lagrange::kShownBytes);
    passed += LineReader::kPassedOver;
    passed += '3';
    EXPECT_EQ(got, (std::vector<std::string>{"POP", passed, "END"}));
    EXPECT_LE(source.largest_request, 4 * digits.size()) << "held past the junk";
}

// A NUM operand of any length is read whole and exact, in every domain
// that holds it: 10^999999 - (10^999999 - 1).
TEST(LongLines, AMillionDigitOperandIsReadWhole)
{
    const std::string power = "NUM 1" + std::string(999999, '0') + "\n";
    const std::string below = "NUM " + std::string(999999, '9') + "\n";
    const std::string input = "POP\n" + power + below + "SUB\nEND\n\n" + "POP\n" + below + "NUM -" +
                              power.substr(4) + "ADD\nEND\n\n";
    for (const std::size_t chunk : {std::size_t{1} << 30, std::size_t{4099}})
        for (const std::string_view domain : {"--domain=rational", "--domain=integer"}) {
            auto ran = run_programs(input, {domain, "3"}, chunk);
            EXPECT_EQ(ran.status, 0) << ran.err;
            EXPECT_EQ(ran.out, "1\n-1\n") << domain << ", chunk " << chunk;
        }
}

// Serves its pieces one per read, noting what the output held before each.
class Pieces final : public Source {
public:
    Pieces(std::vector<std::string> pieces, const StringSink& watched)
        : pieces_(std::move(pieces)), watched_(watched)
    {
    }

    std::size_t read(std::span<char> into) override
    {
        seen.push_back(watched_.text);
        if (next_ == pieces_.size())
            return 0;
        const std::string& piece = pieces_[next_++];
        EXPECT_LE(piece.size(), into.size());
        std::copy(piece.begin(), piece.end(), into.begin());
        return piece.size();
    }

    std::vector<std::string> seen;

private:
    std::vector<std::string> pieces_;
    std::size_t next_ = 0;
    const StringSink& watched_;
};

TEST(Streaming, EachProgramsLineGoesOutBeforeTheNextRead)
{
    StringSink out;
    StringSink err;
    Pieces in({"NUM 1\nADD\nEND\n\nDUP\n", "MUL\nEND\n\n", "POP\nEND\n\n"}, out);
    // On one thread, each read waits for the output before it; several
    // read ahead, and a pipe's test is in cli_test.sh.
    const std::vector<std::string_view> args{"--jobs=1", "4"};
    EXPECT_EQ(lagrange::machine::tool(args, in, out, err), 0);
    EXPECT_EQ(out.text, "5\n16\nnone\n");
    EXPECT_EQ(in.seen, (std::vector<std::string>{"", "5\n", "5\n16\n", "5\n16\nnone\n"}));
}

} // namespace
