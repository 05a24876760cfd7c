// A long program run on several threads, its X split among them: the
// input each reads whole, the faults they meet joined as one thread meets
// them, and the run's three ends those of one thread, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "machine/faults.hpp"
#include "machine/pieces.hpp"
#include "machine/shared_input.hpp"
#include "machine/split_program.hpp"
#include "machine/tool.hpp"
#include "support/failing_sinks.hpp"
#include "support/harness.hpp"
#include "support/memory_ends.hpp"

namespace {

using lagrange::machine::Fault;
using lagrange::machine::kEveryX;
using lagrange::machine::PieceSizes;
using lagrange::machine::SharedInput;
using lagrange::testing::FailingSource;
using lagrange::testing::MemorySource;
using lagrange::testing::Result;

std::string random_bytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// Reads `reader` in reads of random sizes until it ends, or, if
// `expect_failure`, fails; what it read.
std::string read_all(SharedInput::Reader& reader, unsigned seed, bool expect_failure = false)
{
    std::mt19937 random(seed);
    std::string got;
    std::vector<char> buffer(200'000);
    try {
        for (;;) {
            const std::size_t want = 1 + random() % buffer.size();
            const std::size_t n = reader.read(std::span(buffer).first(want));
            if (n == 0)
                break;
            got.append(buffer.data(), n);
        }
        EXPECT_FALSE(expect_failure) << "no failure after " << got.size() << " bytes";
    } catch (const std::system_error&) {
        EXPECT_TRUE(expect_failure) << "a failure after " << got.size() << " bytes";
    }
    return got;
}

// Each of several readers on threads of their own, at any lag.
std::vector<std::string> read_together(lagrange::Source& in, std::size_t readers, std::size_t lag,
                                       bool expect_failure = false)
{
    SharedInput shared(in, readers, lag);
    std::vector<std::string> got(readers);
    std::vector<std::thread> threads;
    for (std::size_t r = 0; r < readers; ++r)
        threads.emplace_back([&, r] {
            SharedInput::Reader reader(shared, r);
            got[r] = read_all(reader, static_cast<unsigned>(r + 1), expect_failure);
        });
    for (std::thread& thread : threads)
        thread.join();
    return got;
}

TEST(SharedInput, EveryReaderGetsEveryByteInOrder)
{
    const std::string bytes = random_bytes(11 * lagrange::kBlockSize + 123, 3);
    for (const std::size_t lag : {1, 2, 8})
        for (const std::size_t readers : {1, 2, 3})
            for (const std::size_t chunk :
                 {std::size_t{977}, std::numeric_limits<std::size_t>::max()}) {
                MemorySource in(bytes, chunk);
                const std::vector<std::string> got = read_together(in, readers, lag);
                for (std::size_t r = 0; r < readers; ++r)
                    EXPECT_TRUE(got[r] == bytes) << "reader " << r << " of " << readers << ", lag "
                                                 << lag << ": " << got[r].size() << " bytes";
            }
}

TEST(SharedInput, AFailureReachesEveryReaderAfterTheBytesBeforeIt)
{
    const std::string bytes = random_bytes(5 * lagrange::kBlockSize + 7, 4);
    FailingSource in(bytes, 1'000);
    for (const std::string& got : read_together(in, 3, 2, true))
        EXPECT_TRUE(got == bytes) << got.size() << " bytes";
}

// A reader that stops and keeps its place leaves what it did not read to
// rest(), however far the others read on; one that ends without keeping
// holds nobody back.
TEST(SharedInput, AReaderThatKeepsItsPlaceLeavesTheRestItDidNotRead)
{
    const std::string bytes = random_bytes(9 * lagrange::kBlockSize + 5, 5);
    for (const std::size_t stop : {std::size_t{0}, std::size_t{70'000}, 3 * lagrange::kBlockSize})
        for (const bool others_to_the_end : {false, true}) {
            MemorySource in(bytes);
            SharedInput shared(in, 3, 8); // all on this thread: none waits
            {
                SharedInput::Reader keeping(shared, 0);
                std::optional<SharedInput::Reader> leaving(std::in_place, shared, 1);
                SharedInput::Reader reading(shared, 2);
                std::string buffer(stop, '\0');
                std::size_t got = 0;
                while (got < stop)
                    got += keeping.read(std::span(buffer).subspan(got));
                keeping.keep();
                leaving.reset();
                std::string next(4 * lagrange::kBlockSize, '\0');
                std::size_t read = 0;
                while (read < next.size())
                    read += reading.read(std::span(next).subspan(read));
                EXPECT_TRUE(std::string_view(next) ==
                            std::string_view(bytes).substr(0, next.size()));
                if (others_to_the_end) {
                    EXPECT_TRUE(read_all(reading, 9) == std::string_view(bytes).substr(read));
                    EXPECT_TRUE(shared.ended());
                } else {
                    reading.keep();
                    EXPECT_FALSE(shared.ended());
                }
            }
            EXPECT_TRUE(shared.rest(0) + std::string(in.rest()) ==
                        std::string_view(bytes).substr(stop))
                << "stopped at " << stop << (others_to_the_end ? ", the others read on" : "");
        }
}

// A fault as the test writes it: line, X (-1 for every X) and message.
struct Met {
    long line;
    long x;
    std::string_view message;
    bool operator==(const Met&) const = default;
};

std::vector<Fault> faults(std::initializer_list<Met> met)
{
    std::vector<Fault> made;
    for (const Met& fault : met)
        made.push_back({fault.line, fault.x < 0 ? kEveryX : static_cast<std::size_t>(fault.x),
                        std::string(fault.message)});
    return made;
}

std::vector<Met> shown(const std::vector<Fault>& faults)
{
    std::vector<Met> made;
    made.reserve(faults.size());
    for (const Fault& fault : faults)
        made.push_back(
            {fault.line, fault.x == kEveryX ? -1 : static_cast<long>(fault.x), fault.message});
    return made;
}

TEST(SplitProgram, FaultsAreJoinedAsOneThreadMeetsThem)
{
    struct Row {
        std::string_view name;
        std::vector<Fault> first;  // of the group of X 0 and 2, numbered 0 and 1 within it
        std::vector<Fault> second; // of the group of X 1 and 3
        std::vector<Met> joined;
    };
    const Row rows[] = {
        {"each X's in line order, then X order within a line",
         faults({{5, 1, "a"}, {9, 0, "d"}}),
         faults({{3, 1, "c"}, {5, 0, "b"}}),
         {{3, 3, "c"}, {5, 1, "b"}, {5, 2, "a"}, {9, 0, "d"}}},
        {"the program's, met by every group, once",
         faults({{2, 0, "a"}, {4, -1, "u"}, {6, -1, "v"}}),
         faults({{4, -1, "u"}, {6, -1, "v"}}),
         {{2, 0, "a"}, {4, -1, "u"}, {6, -1, "v"}}},
        {"memory that ran out in one group: none of any X's after it",
         faults({{6, 0, "d"}, {7, -1, "out"}}),
         faults({{6, 0, "e"}, {7, 1, "same line"}, {9, 1, "later"}}),
         {{6, 0, "d"}, {6, 1, "e"}, {7, 3, "same line"}, {7, -1, "out"}}},
        {"memory that ran out in the second group alone",
         faults({{8, 1, "d"}}),
         faults({{8, -1, "out"}}),
         {{8, 2, "d"}, {8, -1, "out"}}},
        {"none", {}, {}, {}},
    };
    for (const Row& row : rows) {
        const std::vector<Fault>* const met[] = {&row.first, &row.second};
        EXPECT_EQ(shown(lagrange::machine::joined_faults(met)), row.joined) << row.name;
    }
}

// A long program: `steps` times 1 added and taken away again; at `faulty`
// steps, `fault` in their place.
std::string long_program(int steps, int faulty, std::string_view fault, std::string_view end)
{
    std::string text = "NUM 2\nMUL\n";
    for (int k = 0; k < steps; ++k)
        text += k == faulty ? std::string(fault) : "NUM 1\nADD\nNUM 1\nSUB\n";
    return text + std::string(end);
}

// Long programs and short, faulty and sound, ended every way: a DIV at X
// = 3 in one, an unknown line in another, END with no empty line after it,
// an empty line of a carriage return, which ends the program before the
// piece does, and the input ending inside the last; and, if `huge`, one
// longer than the largest piece (4 MiB), and than the threads may read
// apart.
std::string long_programs(bool huge)
{
    const std::string_view div = "DUP\nNUM 3\nSUB\nNUM 2\nMUL\nDIV\n"; // at X = 3: by 0
    return "NUM 5\nEND\n\n" + long_program(7'000, 100, div, "END\n\n") +
           (huge ? long_program(300'000, 299'990, div, "END\n\n") : "") +
           "POP\nEND\n\nNUM 1\nADD\nEND\n\n" + long_program(6'000, 5'000, "FOO\n", "END\n\n") +
           long_program(6'000, -1, "", "END\nNUM 7\nEND\n\n") + "\n" +
           long_program(6'000, -1, "", "END\r\n\r\n") + "NUM 3\nEND\n\nNUM 4\nEND\n\n" +
           long_program(6'000, 10, div, "");
}

Result run(lagrange::Source& in, std::vector<std::string_view> args, std::string_view jobs,
           const lagrange::machine::Tuning& tuning)
{
    args.insert(args.begin(), jobs);
    return lagrange::testing::run_programs(in, args, tuning);
}

const std::vector<std::vector<std::string_view>> kCommandLines = {
    {"0", "3", "5", "7"},
    {"--table", "3", "4"},
    {"--domain=int64", "3", "1", "2"},
    {"--domain=mod:7", "3", "5", "1/2"},
};

// The usual pieces; pieces of at most 300 bytes, whose output stops them
// at 50, only those longer split; every program split.
const std::optional<PieceSizes> kCuts[] = {
    std::nullopt, PieceSizes{97, 300, 50, std::size_t{1} << 40},
    PieceSizes{1, std::size_t{1} << 22, std::size_t{1} << 22, 1}};

// Every cut on the programs of some 150 KB; the usual cut alone where one
// is past 4 MiB.
TEST(SplitProgram, LongProgramsRunAsOnOneThread)
{
    for (const bool huge : {false, true}) {
        const std::string input = long_programs(huge);
        for (const auto& args : kCommandLines) {
            MemorySource whole(input);
            const Result one = run(whole, args, "--jobs=1", {});
            ASSERT_NE(one.err, "") << args[0];
            for (const std::string_view jobs : {"--jobs=2", "--jobs=5"})
                for (const auto& cut : kCuts)
                    for (const std::size_t chunk :
                         {std::size_t{4099}, std::numeric_limits<std::size_t>::max()}) {
                        if (huge && cut)
                            continue;
                        MemorySource in(input, chunk);
                        EXPECT_EQ(run(in, args, jobs, {std::nullopt, cut}), one)
                            << args[0] << " " << jobs << ", reads of " << chunk << ", pieces of "
                            << (cut ? cut->least : 0) << (huge ? ", one past 4 MiB" : "");
                        if (::testing::Test::HasFailure())
                            return;
                    }
        }
    }
}

// Programs whose empty lines end with a carriage return, which the pieces
// are not cut at: every one of them runs, as on one thread.
TEST(SplitProgram, ProgramsEndedByCarriageReturnsRunAsOnOneThread)
{
    // Past a block of 64 KiB, so that the threads of a split read only
    // the start of it.
    const std::string steps = "NUM 1\r\nADD\r\nNUM 1\r\nSUB\r\n";
    std::string input;
    for (int k = 0; k < 800; ++k) {
        if (k % 100 == 99)
            input += "NUM 0\r\nDIV\r\n";
        for (int s = 0; s < 4; ++s)
            input += steps;
        input += "END\r\n\r\n";
    }
    const std::vector<std::string_view> args{"0", "3"};
    MemorySource whole(input);
    const Result one = run(whole, args, "--jobs=1", {});
    ASSERT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), 800);
    for (const auto& cut : kCuts) {
        MemorySource in(input);
        EXPECT_EQ(run(in, args, "--jobs=2", {std::nullopt, cut}), one)
            << "pieces of " << (cut ? cut->least : 0);
    }
}

TEST(SplitProgram, AFailedReadInALongProgramEndsTheRunAsOnOneThread)
{
    const std::string input = long_programs(true);
    for (const std::size_t end : {std::size_t{200'000}, std::size_t{2'000'000}, input.size()}) {
        const std::vector<std::string_view>& args = kCommandLines[0];
        FailingSource once(std::string_view(input).substr(0, end), 65'536);
        const Result one = run(once, args, "--jobs=1", {});
        EXPECT_TRUE(one.err.ends_with("lagrange-run: read error: Input/output error\n")) << one.err;
        for (const auto& cut : kCuts) {
            FailingSource in(std::string_view(input).substr(0, end), 65'536);
            EXPECT_EQ(run(in, args, "--jobs=2", {std::nullopt, cut}), one) << "failed at " << end;
        }
    }
}

} // namespace
