// Reading the input: lines of any length across reads of any size, and
// finished lines handed on before the machine waits for more input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "machine/lines.hpp"
#include "support/harness.hpp"

namespace {

using lagrange::Source;
using lagrange::machine::LineReader;
using lagrange::testing::MemorySource;
using lagrange::testing::run_programs;
using lagrange::testing::StringSink;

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
                                   int& waits)
{
    waits = 0;
    MemorySource source(input, chunk);
    WatchedSource watched(source, waits);
    LineReader reader(
        watched, [&waits] { ++waits; }, block);
    std::vector<std::string> lines;
    while (auto line = reader.next_line())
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
    const std::vector<std::string_view> args{"4"};
    EXPECT_EQ(lagrange::machine::tool(args, in, out, err), 0);
    EXPECT_EQ(out.text, "5\n16\nnone\n");
    EXPECT_EQ(in.seen, (std::vector<std::string>{"", "5\n", "5\n16\n", "5\n16\nnone\n"}));
}

} // namespace
