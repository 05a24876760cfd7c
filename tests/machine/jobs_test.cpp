// lagrange-run on several threads: the input cut into pieces of whole
// programs, each run apart and written in input order, gives standard
// output, standard error and the status of one thread, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/stream.hpp"
#include "machine/pieces.hpp"
#include "machine/tool.hpp"
#include "support/failing_sinks.hpp"
#include "support/files.hpp"
#include "support/harness.hpp"
#include "support/memory_ends.hpp"

namespace {

using lagrange::machine::end_of_programs;
using lagrange::machine::line_feeds;
using lagrange::machine::Piece;
using lagrange::machine::PieceReader;
using lagrange::machine::PieceSizes;
using lagrange::machine::Tuning;
using lagrange::testing::FailingSource;
using lagrange::testing::Result;
using lagrange::testing::run_programs;

constexpr std::size_t kWhole = std::numeric_limits<std::size_t>::max();

TEST(Pieces, EndAfterAnEmptyLineAtOrPastTheLeastTheyMayHold)
{
    struct Row {
        std::string_view bytes;
        std::size_t least;
        std::size_t end;
    };
    const Row rows[] = {
        {"", 1, 0},
        {"NUM 1\nEND\n", 1, 0},           // no empty line yet
        {"NUM 1\nEND\n\n", 1, 11},        // the program and its empty line
        {"\n", 1, 1},                     // an empty first line
        {"\nEND\n\n", 1, 1},              // the first of two
        {"\nEND\n\n", 2, 6},              // past the least
        {"END\n\nEND\n\nPOP\n", 1, 5},    // the first past the least
        {"END\n\nEND\n\nPOP\n", 6, 10},   // the next, when the first is short
        {"END\n\nEND\n\nPOP\n", 100, 10}, // the last, when none reach it
        {"END\n\n\nEND\n", 6, 6},         // an empty line after one
        {"END\r\n\r\nEND\n", 1, 0},       // a lone carriage return is a line
    };
    for (const Row& row : rows)
        EXPECT_EQ(end_of_programs(row.bytes, row.least), row.end)
            << "'" << row.bytes << "', least " << row.least;
}

// The count by runs of bytes against the plain one, on lengths about each
// run's edge, of bytes that are line feeds by turns seldom, often and
// always: a run of 255 line feeds fills its byte.
TEST(Pieces, LineFeedsCountAsTheyAre)
{
    std::mt19937 random(7);
    for (const int share : {1, 50, 100})
        for (std::size_t length = 0; length < 1100; length += 1 + length / 64) {
            for (const std::size_t size : {length, std::size_t{255} * 4 + length % 7}) {
                std::string bytes(size, 'x');
                for (char& c : bytes)
                    if (static_cast<int>(random() % 100) < share)
                        c = '\n';
                EXPECT_EQ(line_feeds(bytes),
                          static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')))
                    << "length " << size << ", share " << share;
            }
        }
}

// Every byte read comes in exactly one piece, in order, each numbering its
// lines on from those before it; a piece of programs ends with the first
// empty line at or past the least it may hold, or its last; an unended
// piece holds no empty line.
TEST(Pieces, HoldEveryByteInOrder)
{
    std::mt19937 random(11);
    const std::string_view lines[] = {"NUM 1", "ADD", "END", "", "\r", "FOO"};
    for (int trial = 0; trial < 300; ++trial) {
        std::string input;
        for (int k = static_cast<int>(random() % 200); k > 0; --k)
            input += std::string(lines[random() % std::size(lines)]) + "\n";
        const std::size_t least = 1 + random() % 64;
        const std::size_t most = least + random() % 256;
        const bool fails = trial % 3 == 0;
        lagrange::testing::MemorySource memory(input, 1 + random() % 40);
        FailingSource failing(input, 1 + random() % 40);
        PieceReader reader(fails ? static_cast<lagrange::Source&>(failing) : memory, least, most);
        std::string joined;
        long lines_before = 0;
        while (const std::optional<Piece> piece = reader.next()) {
            const std::string where =
                "trial " + std::to_string(trial) + " at " + std::to_string(joined.size());
            EXPECT_EQ(piece->lines_before, lines_before) << where;
            joined += piece->text;
            lines_before += static_cast<long>(line_feeds(piece->text));
            EXPECT_EQ(piece->kind == Piece::Kind::failed, piece->failure != nullptr) << where;
            if (piece->kind == Piece::Kind::programs) {
                // Its first empty line at or past the least, or its last.
                EXPECT_EQ(end_of_programs(piece->text, least), piece->text.size()) << where;
            }
            if (piece->kind == Piece::Kind::unended) {
                EXPECT_EQ(end_of_programs(piece->text, 1), 0U) << where;
                if (!fails)
                    joined += std::string(memory.rest()); // the rest runs as it comes
                break;
            }
            if (piece->kind != Piece::Kind::programs)
                break;
        }
        if (!fails)
            EXPECT_EQ(joined, input) << "trial " << trial;
        else
            EXPECT_EQ(joined, input.substr(0, joined.size())) << "trial " << trial;
    }
}

Result run(std::string_view input, std::vector<std::string_view> args, std::string_view jobs,
           const Tuning& tuning, std::size_t chunk)
{
    args.insert(args.begin(), jobs);
    return run_programs(input, args, tuning, chunk);
}

// How the tests cut the input: each program a piece of its own; pieces of
// at most 300 bytes, whose longer programs run split, and whose output
// stops them at 50 bytes, so that the writer runs the rest of each;
// pieces of some 4 KB, a program of 4 KB split; and each program split.
constexpr std::size_t kNever = std::size_t{1} << 40;
const PieceSizes kCuts[] = {{1, std::size_t{1} << 22, std::size_t{1} << 22, kNever},
                            {97, 300, 50, kNever},
                            {4096, std::size_t{1} << 22, std::size_t{1} << 22, 4096},
                            {1, std::size_t{1} << 22, std::size_t{1} << 22, 1}};

// `input` on two and on five threads, cut every way, read whole and a few
// bytes at a time, against one thread.
void expect_as_on_one_thread(std::string_view input, const std::vector<std::string_view>& args,
                             const std::string& name)
{
    const Result one = run(input, args, "--jobs=1", {}, kWhole);
    for (const std::string_view jobs : {"--jobs=2", "--jobs=5"})
        for (const PieceSizes& cut : kCuts)
            for (const std::size_t chunk : {kWhole, std::size_t{13}}) {
                EXPECT_EQ(run(input, args, jobs, {std::nullopt, cut}, chunk), one)
                    << name << " " << jobs << ", pieces of " << cut.least << " to " << cut.most
                    << ", reads of " << chunk;
                if (::testing::Test::HasFailure())
                    return;
            }
}

// The command lines each input runs under: every layout, and the exact,
// fixed-width and modular domains, at X where DIV faults and where it
// does not.
const std::vector<std::vector<std::string_view>> kCommandLines = {
    {"2", "1/2"},
    {"--table", "0", "3"},
    {"--trace", "0", "3"},
    {"--domain=int64", "0", "-2"},
    {"--domain=int64", "--table", "7"},
    {"--domain=mod:7", "0", "3", "5"},
    {"--domain=mod:7", "--trace", "5"},
    {"--domain=float", "0", "3"},
};

void expect_as_on_one_thread(std::string_view input, const std::string& name)
{
    for (const auto& args : kCommandLines) {
        std::string line = name + ":";
        for (const std::string_view arg : args)
            line += " " + std::string(arg);
        expect_as_on_one_thread(input, args, line);
    }
}

TEST(Jobs, TheFixturesAndTheFuzzCorpusRunAsOnOneThread)
{
    for (const std::filesystem::path& folder :
         {std::filesystem::path(RUN_FIXTURES), std::filesystem::path(RUN_CORPUS)})
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (folder == RUN_FIXTURES && !name.ends_with(".in"))
                continue;
            const std::string input = lagrange::testing::read_all(entry.path());
            ASSERT_FALSE(input.empty()) << name;
            expect_as_on_one_thread(input, name);
        }
}

// A program of random steps: mostly good, some faulty at every X or at X
// = 0, some leaving no value or two.
std::string random_program(std::mt19937& random)
{
    const std::string_view faulty[] = {"FOO",      "NUM x", "POP\nPOP\nPOP",           "NUM 0\nDIV",
                                       "DUP\nDIV", "\r",    "NUM 99999999999999999999"};
    const std::string_view binary[] = {"ADD", "SUB", "MUL", "DIV"};
    const std::string_view numbers[] = {"NUM 3", "NUM -7", "NUM 1234567890123456789", "DUP"};
    std::string text;
    std::size_t depth = 1; // X
    for (int step = static_cast<int>(random() % 14); step > 0; --step) {
        if (random() % 16 == 0) {
            text += std::string(faulty[random() % std::size(faulty)]) + "\n";
        } else if (depth < 2 || random() % 5 < 2) {
            text += std::string(numbers[random() % std::size(numbers)]) + "\n";
            ++depth;
        } else if (random() % 4 != 0) {
            text += std::string(binary[random() % std::size(binary)]) + "\n";
            --depth;
        } else {
            text += random() % 2 == 0 ? "SWP\n" : "INV\n";
        }
    }
    return text;
}

// Programs, good and faulty, ended every way: by END and an empty line
// mostly; by END alone, the next program's first line after it; by an
// empty line without END; by a lone carriage return; with empty programs
// between; the last perhaps with no line feed.
std::string random_stream(std::mt19937& random, int programs)
{
    const std::string_view endings[] = {"\n", "END\n", "END\r\n\r\n", "END\n\n\n"};
    std::string text;
    for (int k = 0; k < programs; ++k) {
        text += random_program(random);
        text += random() % 4 == 0 ? endings[random() % std::size(endings)] : "END\n\n";
    }
    if (random() % 3 == 0)
        text.pop_back();
    return text;
}

TEST(Jobs, RandomStreamsRunAsOnOneThread)
{
    std::mt19937 random(2024);
    for (int trial = 0; trial < 12; ++trial)
        expect_as_on_one_thread(random_stream(random, 40 + trial * 10),
                                "stream " + std::to_string(trial));
}

// The input failing after some programs: what was read before runs, its
// faults reported, then the failure, as on one thread.
TEST(Jobs, AFailedReadEndsTheRunAsOnOneThread)
{
    std::mt19937 random(5);
    const std::string input = random_stream(random, 60);
    for (const std::size_t end : {std::size_t{0}, input.size() / 3, input.size() - 1}) {
        for (const auto& args : kCommandLines) {
            const auto failing = [&](std::string_view jobs, const Tuning& tuning) {
                FailingSource in(std::string_view(input).substr(0, end), 17);
                std::vector<std::string_view> line = args;
                line.insert(line.begin(), jobs);
                return run_programs(in, line, tuning);
            };
            const Result one = failing("--jobs=1", {});
            EXPECT_TRUE(one.err.ends_with("lagrange-run: read error: Input/output error\n")) << one;
            for (const PieceSizes& cut : kCuts)
                EXPECT_EQ(failing("--jobs=2", {std::nullopt, cut}), one)
                    << "failed at " << end << ", pieces of " << cut.least << ", " << args[0];
        }
    }
}

// A write that fails ends the run once the messages of the piece whose
// output failed are out: here the first program's, a piece of its own.
TEST(Jobs, AFailedWriteEndsTheRunAfterItsPiecesMessages)
{
    const std::string input = "POP\nPOP\nEND\n\nNUM 1\nEND\n\nFOO\nEND\n\n";
    lagrange::testing::MemorySource in(input);
    lagrange::testing::FullDiskSink out;
    lagrange::testing::StringSink err;
    const std::vector<std::string_view> args{"--jobs=2", "0"};
    EXPECT_EQ(lagrange::machine::tool(args, in, out, err, {std::nullopt, kCuts[0]}), 1);
    EXPECT_EQ(err.text,
              "lagrange-run: line 2: stack underflow: POP needs 1 value, the stack holds 0\n"
              "lagrange-run: write error: No space left on device\n");
}

} // namespace
