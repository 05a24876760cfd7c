// What lagrange-run's memory does: memory that runs out while a program
// runs or its line is printed costs that program alone, and a value that
// is no longer used gives its memory back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/cases.hpp"
#include "support/gmp_requests.hpp"
#include "support/harness.hpp"

namespace {

using lagrange::testing::run_programs;

// A run on one thread; on two with each program a piece of its own,
// whose threads ask GMP for memory in no set order; and on two with each
// program's X split between them.
struct Way {
    std::string_view jobs;
    lagrange::machine::Tuning tuning;
    bool split = false;
};
constexpr std::size_t kNever = std::size_t{1} << 40;
const Way kWays[] = {
    {"--jobs=1", {}},
    {"--jobs=2", {std::nullopt, lagrange::machine::PieceSizes{1, 1 << 22, 1 << 22, kNever}}},
    {"--jobs=2", {std::nullopt, lagrange::machine::PieceSizes{1, 1 << 22, 1 << 22, 1}}, true},
};

// X squared 17 times: at X = 2 and 3, values of tens of thousands of
// digits, whose printing asks GMP for memory of its own.
std::string squaring_program(int times = 17)
{
    std::string program;
    for (int i = 0; i < times; ++i)
        program += "DUP\nMUL\n";
    return program + "END\n\n";
}

// The lines of `text`, each without its line feed; the last may have none.
std::vector<std::string> lines_of(std::string_view text)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0, next; at < text.size(); at = next + 1) {
        next = std::min(text.find('\n', at), text.size());
        lines.emplace_back(text.substr(at, next - at));
    }
    return lines;
}

// The output of each program: a line of values, or a table's or a trace's
// block of lines.
std::vector<std::string> outputs_of(const std::string& out, bool in_blocks)
{
    if (!in_blocks)
        return lines_of(out);
    std::vector<std::string> blocks(1);
    for (const std::string& row : lines_of(out)) {
        if (row.empty())
            blocks.emplace_back();
        else
            blocks.back() += row + "\n";
    }
    return blocks;
}

// A program's output with error in place of every value: each field of a
// values line, or each row's value in a table.
std::string faulted(const std::string& output, bool table)
{
    if (!table)
        return "error error error";
    std::string rows;
    for (const std::string& row : lines_of(output))
        rows += row.substr(0, row.find(' ')) + " error\n";
    return rows;
}

// Memory refused at any one of GMP's requests, while a value is computed
// or printed, costs the program it ran out in: its output shows error at
// every X, whole, the fault names a line of that program, and the
// programs before and after it give their values as usual; in the values
// line's layout and in the table's alike.
TEST(Memory, RunningOutCostsItsProgramAlone)
{
    const std::string input = "NUM 5\nMUL\nEND\n\n" + squaring_program() + "POP\nEND\n\n";
    // The last line of each program, its empty one.
    const std::vector<long> ends{4, 40, 43};
    for (const auto& [layout, jobs] :
         {std::pair{false, 0}, std::pair{true, 0}, std::pair{false, 1}, std::pair{true, 1},
          std::pair{false, 2}, std::pair{true, 2}}) {
        // Named apart, as a lambda below takes them.
        const bool table = layout;
        const Way& way = kWays[jobs];
        std::vector<std::string_view> args{way.jobs, "--domain=integer", "1", "2", "3"};
        if (table)
            args.insert(args.begin(), "--table");
        const auto full = run_programs(input, args, way.tuning);
        ASSERT_EQ(full.status, 0) << full.err;
        const std::vector<std::string> outputs = outputs_of(full.out, table);
        ASSERT_EQ(outputs.size(), 3U);

        bool refused_mid_run = false;
        for (int n = 1;; ++n) {
            const auto ran = [&] {
                lagrange::testing::GmpRequests refusing(n);
                return run_programs(input, args, way.tuning);
            }();
            if (ran.status == 0) {
                EXPECT_EQ(ran.out, full.out);
                break;
            }
            ASSERT_EQ(ran.status, 1) << "request " << n;
            if (ran.err == "lagrange-run: out of memory\n" && ran.out.empty())
                continue; // refused while X was read, before any program
            long line = 0;
            ASSERT_EQ(
                std::sscanf(ran.err.c_str(), "lagrange-run: line %ld: out of memory\n", &line), 1)
                << ran.err;
            ASSERT_EQ(ran.err, "lagrange-run: line " + std::to_string(line) + ": out of memory\n");
            const auto at = static_cast<std::size_t>(
                std::lower_bound(ends.begin(), ends.end(), line) - ends.begin());
            ASSERT_LT(at, outputs.size()) << "line " << line;
            std::vector<std::string> expected = outputs;
            expected[at] = faulted(outputs[at], table);
            ASSERT_EQ(outputs_of(ran.out, table), expected)
                << "request " << n << ", table " << table << ", " << way.jobs;
            refused_mid_run = refused_mid_run || at == 1;
            ASSERT_LT(n, 100000) << "the run never finished";
        }
        EXPECT_TRUE(refused_mid_run)
            << "no refusal came in the second program, table " << table << ", " << way.jobs;
    }
}

// Values of some 4 KB each, pushed and popped one level higher each time
// above small ones that stay: a popped slot that kept its value's limbs
// would hold them all at the end, some 200 KB.
TEST(Memory, ADroppedValueGivesItsMemoryBack)
{
    const std::string big = "NUM " + std::string(10'000, '7') + "\n";
    std::string input;
    for (int level = 0; level < 50; ++level)
        input += "NUM 1\n" + big + "POP\n";
    for (int level = 0; level < 50; ++level)
        input += "POP\n";
    input += "END\n\n";
    lagrange::testing::GmpRequests requests;
    const auto ran = run_programs(input, {"--domain=integer", "3"});
    ASSERT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.out, "3\n");
    EXPECT_LT(requests.peak(), std::size_t{40'000});
}

} // namespace

namespace {

// The program lagrange writes for `n` points spread over the 32-bit range.
std::string wide_program(std::size_t n)
{
    std::mt19937_64 random(11);
    const auto points =
        lagrange::testing::random_points(random, n, std::int64_t{1} << 31, std::int64_t{1} << 31);
    const auto written =
        lagrange::testing::run_tool(lagrange::testing::case_text(points) + " 0", {});
    return written.out;
}

// A value that grows step by step, as a term's product does, stays in one
// block: a step's result takes the larger of its operands' blocks. Moved to
// a new block at each step, it left the heap strewn with blocks a little
// too small for the next (a 500-point program took 150 MiB for 7 MiB of
// values), and asked GMP's allocator some 13 times as often as it does on
// 150 points, which is what this watches.
TEST(Memory, AGrowingValueStaysInOneBlock)
{
    const std::string program = wide_program(150);
    ASSERT_FALSE(program.empty());
    lagrange::testing::GmpRequests requests;
    const auto ran = run_programs(program, {"7"});
    ASSERT_EQ(ran.status, 0) << ran.err;
    EXPECT_LT(requests.made(), 10'000);
}

} // namespace

namespace {

// How a run laid out its output.
enum class Layout { values, table, trace };

// The input of the layouts' test: programs that compute values large
// enough to run out, first and third, and small ones after each. `ends`
// holds the number of each program's last line, its empty one.
struct Stream {
    std::string text;
    std::vector<long> ends;
};

Stream layouts_stream()
{
    const std::string small[] = {"NUM 5\nMUL\nEND\n\n", "POP\nNUM 7\nEND\n\n"};
    Stream stream;
    // Squared 14 times, X = 3 has some 3,000 digits: large enough for GMP
    // to ask for memory as it prints, small enough to trace every step.
    const std::string squaring = squaring_program(14);
    for (const std::string& program : {squaring, small[0], squaring, small[1]}) {
        stream.text += program;
        stream.ends.push_back(static_cast<long>(lines_of(stream.text).size()));
    }
    return stream;
}

// The values a program's output shows, one for each X, in order.
std::vector<std::string> values_of(const std::string& program, Layout layout)
{
    std::vector<std::string> values;
    const std::vector<std::string> lines = lines_of(program);
    if (layout == Layout::table) {
        for (const std::string& row : lines)
            values.push_back(row.substr(row.find(' ') + 1));
        return values;
    }
    const std::string& line = lines.back(); // a trace ends with the values line
    for (std::size_t at = 0, next; at <= line.size(); at = next + 1) {
        next = std::min(line.find(' ', at), line.size());
        values.push_back(line.substr(at, next - at));
    }
    return values;
}

// The X each block of a trace begins with, and whether a fault at that X
// showed that memory ran out. Each line of the trace is whole, a step's
// ("L TEXT | stack") or a fault's ("L error: message"), never the start of
// one joined to the other, and each line of the program shows once in a
// block, a fault in place of its step.
struct Blocks {
    std::vector<std::string> xs;
    std::vector<bool> ran_out;
};

Blocks blocks_of(const std::string& trace)
{
    Blocks blocks;
    const std::vector<std::string> lines = lines_of(trace);
    long last = 0; // the number of the block's last line shown
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.starts_with("X = ")) {
            blocks.xs.push_back(line.substr(4));
            blocks.ran_out.push_back(false);
            last = 0;
            continue;
        }
        EXPECT_FALSE(blocks.xs.empty()) << "a line before its X's header: " << line;
        const bool step = line.find(" | ") != std::string::npos || line.ends_with(" |");
        const bool fault = line.find(" error: ") != std::string::npos;
        EXPECT_TRUE(step != fault) << "a line cut short, or two joined: " << line;
        const long number = std::stol(line);
        EXPECT_GT(number, last) << "a line shown twice, or out of order: " << line;
        last = number;
        if (line.ends_with(" error: out of memory") && !blocks.ran_out.empty())
            blocks.ran_out.back() = true;
    }
    return blocks;
}

// The program that holds line `line`.
std::size_t program_at(const std::vector<long>& ends, long line)
{
    return static_cast<std::size_t>(std::lower_bound(ends.begin(), ends.end(), line) -
                                    ends.begin());
}

// Checks one run that had GMP refuse a request against the full run.
void expect_one_program_per_fault(const Stream& stream, Layout layout,
                                  const std::vector<std::string_view>& xs,
                                  const std::vector<std::string>& full,
                                  const lagrange::testing::Result& ran, const std::string& what)
{
    ASSERT_EQ(ran.status, 1) << what;
    std::vector<bool> faulted(full.size(), false);
    const std::vector<std::string> messages = lines_of(ran.err);
    for (const std::string& message : messages) {
        long line = 0;
        ASSERT_EQ(std::sscanf(message.c_str(), "lagrange-run: line %ld: out of memory", &line), 1)
            << what << ": " << message;
        ASSERT_EQ(message, "lagrange-run: line " + std::to_string(line) + ": out of memory");
        faulted.at(program_at(stream.ends, line)) = true;
        EXPECT_EQ(std::count(messages.begin(), messages.end(), message), 1)
            << what << ": reported twice: " << message;
    }
    const std::vector<std::string> programs = outputs_of(ran.out, layout != Layout::values);
    ASSERT_EQ(programs.size(), full.size()) << what << "\n" << ran.out;
    for (std::size_t i = 0; i < full.size(); ++i) {
        if (!faulted[i]) {
            EXPECT_EQ(programs[i], full[i]) << what << ", program " << i;
            continue;
        }
        const std::vector<std::string> values = values_of(programs[i], layout);
        const std::vector<std::string> expected = values_of(full[i], layout);
        ASSERT_EQ(values.size(), xs.size()) << what << ", program " << i;
        for (std::size_t k = 0; k < xs.size(); ++k) {
            EXPECT_TRUE(values[k] == expected[k] || values[k] == "error")
                << what << ", program " << i << ": " << values[k];
        }
        if (layout != Layout::trace)
            continue;
        const Blocks blocks = blocks_of(programs[i]);
        EXPECT_EQ(blocks.xs, std::vector<std::string>(xs.begin(), xs.end()))
            << what << ", program " << i << ": each X's block once, in order";
        for (std::size_t k = 0; k < blocks.xs.size() && k < values.size(); ++k) {
            if (blocks.ran_out[k]) {
                EXPECT_EQ(values[k], "error") << what << ", program " << i << ", X " << xs[k];
            }
        }
    }
}

// Memory refused at any one of GMP's requests costs the program it ran out
// in, in every layout, at one X or several, in the first program or a
// later one: the program's output is whole and shows error where it has
// no value, a trace shows each X's lines once and in order and a fault it
// shows in its values line too, every other program gives its values, each
// fault is reported once, and the run ends with status 1.
TEST(Memory, RunningOutCostsOneProgramInEveryLayout)
{
    const Stream stream = layouts_stream();
    // The first X's values small and large: a trace shows the first X's
    // lines as they run, and runs each further X again.
    const std::vector<std::vector<std::string_view>> x_sets = {{"3"}, {"1", "2", "3"}, {"3", "2"}};
    const std::pair<Layout, std::string_view> layouts[] = {
        {Layout::values, "--domain=integer"},
        {Layout::table, "--table"},
        {Layout::trace, "--trace"},
    };
    for (const auto& [layout, option] : layouts) {
        for (const auto& xs : x_sets) {
            std::vector<std::string_view> args{"--domain=integer", option};
            args.insert(args.end(), xs.begin(), xs.end());
            const auto whole = run_programs(stream.text, args);
            ASSERT_EQ(whole.status, 0) << whole.err;
            const std::vector<std::string> full = outputs_of(whole.out, layout != Layout::values);
            ASSERT_EQ(full.size(), stream.ends.size());
            std::vector<bool> refused_in(full.size(), false);
            for (int n = 1;; ++n) {
                const auto ran = [&] {
                    lagrange::testing::GmpRequests refusing(n);
                    return run_programs(stream.text, args);
                }();
                if (ran.status == 0) {
                    EXPECT_EQ(ran.out, whole.out);
                    break;
                }
                if (ran.err == "lagrange-run: out of memory\n" && ran.out.empty())
                    continue; // refused while X was read, before any program
                const std::string what = std::string(option) + " at " + std::to_string(xs.size()) +
                                         " X, request " + std::to_string(n);
                expect_one_program_per_fault(stream, layout, xs, full, ran, what);
                long line = 0;
                if (std::sscanf(ran.err.c_str(), "lagrange-run: line %ld", &line) == 1)
                    refused_in.at(program_at(stream.ends, line)) = true;
                ASSERT_LT(n, 100000) << "the run never finished";
                if (::testing::Test::HasFatalFailure() || ::testing::Test::HasFailure())
                    return;
            }
            EXPECT_TRUE(refused_in[0] && refused_in[2])
                << option << ": refusals came in the first and the third program";
        }
    }
}

} // namespace

namespace {

// Memory refused at each of GMP's requests with an X of a hundred digits,
// which every program's start copies through GMP, even one that starts in
// the tight loop right after the program before it ends: each fault of
// the full run outside the programs that ran out is still reported, at
// its own line, in every layout. A program that could not start once
// numbered every later line one too high.
void expect_line_numbers_kept(const std::string& input, const std::vector<long>& ends,
                              const std::vector<std::string_view>& args, const Way& way);

TEST(Memory, RunningOutWithAWideXLeavesLaterLineNumbersRight)
{
    const std::string program = "POP\nNUM 1\nEND\n\nNUM 2\nADD\nEND\n\nFOO\nEND\n\n";
    const std::string input = program + program;
    std::vector<long> ends;
    for (std::size_t at = 0, line = 0; at < input.size(); ++at) {
        if (input[at] == '\n')
            ++line;
        if (input.compare(at, 2, "\n\n") == 0)
            ends.push_back(static_cast<long>(line + 1));
    }
    const std::string wide = "1" + std::string(100, '0');
    for (const Way& way : kWays)
        for (const std::string_view option : {"--domain=integer", "--table", "--trace"})
            expect_line_numbers_kept(input, ends, {way.jobs, "--domain=integer", option, wide, "7"},
                                     way);
}

// The body of the test above, for one command line.
void expect_line_numbers_kept(const std::string& input, const std::vector<long>& ends,
                              const std::vector<std::string_view>& args, const Way& way)
{
    const lagrange::machine::Tuning& tuning = way.tuning;
    const std::string_view option = args[2];
    const auto whole = run_programs(input, args, tuning);
    ASSERT_EQ(whole.err, "lagrange-run: line 9: unknown instruction 'FOO'\n"
                         "lagrange-run: line 20: unknown instruction 'FOO'\n");
    std::vector<bool> refused_in(ends.size(), false);
    for (int n = 1;; ++n) {
        const auto ran = [&] {
            lagrange::testing::GmpRequests refusing(n);
            return run_programs(input, args, tuning);
        }();
        if (ran.err == whole.err) {
            EXPECT_EQ(ran.out, whole.out) << option << ", request " << n;
            break;
        }
        if (ran.err == "lagrange-run: out of memory\n" && ran.out.empty())
            continue; // refused while X was read, before any program
        std::vector<bool> faulted(ends.size(), false);
        for (const std::string& message : lines_of(ran.err)) {
            long line = 0;
            if (std::sscanf(message.c_str(), "lagrange-run: line %ld: out of memory", &line) == 1 &&
                message.ends_with(": out of memory"))
                faulted.at(program_at(ends, line)) = true;
        }
        for (const std::string& message : lines_of(whole.err)) {
            long line = 0;
            ASSERT_EQ(std::sscanf(message.c_str(), "lagrange-run: line %ld", &line), 1);
            if (!faulted.at(program_at(ends, line))) {
                EXPECT_NE(ran.err.find(message + "\n"), std::string::npos)
                    << option << ", " << args[0] << ", request " << n << ":\n"
                    << ran.err;
            }
        }
        for (std::size_t i = 0; i < ends.size(); ++i)
            refused_in[i] = refused_in[i] || faulted[i];
        ASSERT_LT(n, 100000) << "the run never finished";
        if (::testing::Test::HasFailure())
            return;
    }
    // The second program of each copy starts in the tight loop, right
    // after the first ends, and its start asks GMP for the wide X; split,
    // every program starts on its own.
    EXPECT_TRUE(way.split || (refused_in[1] && refused_in[4]))
        << option << ", " << args[0] << ": no refusal as one started";
}

} // namespace
