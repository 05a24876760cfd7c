// lagrange --progress: the same standard output and status as without it,
// standard error that shows, once the line is taken off, the messages
// alone, and the line's counts over every operand, on a clock that moves
// on at each reading.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/files.hpp"
#include "common/progress.hpp"
#include "generator/tool.hpp"
#include "support/failing_sinks.hpp"
#include "support/files.hpp"
#include "support/memory_ends.hpp"
#include "support/screen.hpp"

namespace {

using namespace std::chrono_literals;
using lagrange::testing::MemorySource;
using lagrange::testing::screen;
using lagrange::testing::SteppingClock;
using lagrange::testing::StringSink;

// Files served from memory, a few bytes a read; any other name is not
// there.
lagrange::Open files_in_memory(const std::map<std::string, std::string, std::less<>>& files)
{
    return [&files](std::string_view name) -> std::unique_ptr<lagrange::Source> {
        const auto found = files.find(name);
        if (found == files.end())
            throw std::system_error(ENOENT, std::generic_category());
        return std::make_unique<MemorySource>(found->second, 7);
    };
}

struct Ran {
    int status;
    std::string out;
    std::string err;
};

// Output that fails is a disk that fills up after two writes.
enum class Output : bool { taken, fails };

Ran run(std::string_view input, std::vector<std::string_view> args, Output output,
        SteppingClock& clock)
{
    static const std::map<std::string, std::string, std::less<>> kFiles = {
        {"one", "1 0 1\n2 0 1  1 3\n0\n"},
        {"bad", "1 0 4\n1 0 x\n0"},
    };
    MemorySource in(input, 5);
    StringSink out;
    lagrange::testing::FullDiskSink filling(2);
    lagrange::Sink& sink = output == Output::fails ? static_cast<lagrange::Sink&>(filling) : out;
    StringSink err;
    const int status =
        lagrange::generator::tool(args, in, sink, err, files_in_memory(kFiles), clock.clock(), {});
    return {status, output == Output::fails ? filling.text : out.text, err.text};
}

// With --progress, standard output and the status are those of the run
// without it, and standard error, as a terminal shows it once the line is
// taken off, holds the same messages, each on its own line, however the
// run ends: cleanly, with a warning, with bad input, a file that is not
// there, or output that fails once the line was drawn; the line is drawn
// in each. Without it, the clock is never read and standard error holds
// the messages alone.
TEST(Progress, ChangesNothingButStandardErrorWhileItRuns)
{
    std::string many;
    for (int k = 0; k < 60; ++k)
        many += "2 0 " + std::to_string(k) + "  1 " + std::to_string(2 * k) + "\n";
    many += "0\n";
    const std::string repeats = many.substr(0, 40) + "\n2 5 1 5 2\n" + many.substr(40);
    const struct {
        std::string input;
        std::vector<std::string_view> args;
        Output output;
    } rows[] = {
        {many, {}, Output::taken},
        {repeats, {}, Output::taken},
        {many, {"one", "missing", "-", "bad", "one"}, Output::taken},
        {many + "x", {"-", "one"}, Output::taken},
        {many, {}, Output::fails},
    };
    for (const auto& row : rows) {
        SteppingClock unread;
        const Ran plain = run(row.input, row.args, row.output, unread);
        EXPECT_EQ(unread.readings, 0);
        EXPECT_EQ(plain.err.find('\r'), std::string::npos);

        std::vector<std::string_view> args = row.args;
        args.insert(args.begin(), "--progress");
        SteppingClock clock;
        const Ran shown = run(row.input, args, row.output, clock);
        const std::string what = row.input.substr(0, 20) + " " + std::to_string(row.args.size());
        EXPECT_EQ(shown.status, plain.status) << what;
        EXPECT_TRUE(shown.out == plain.out) << what;
        EXPECT_EQ(screen(shown.err), plain.err) << what;
        EXPECT_NE(shown.err.find(" lines at "), std::string::npos) << what; // drawn
    }
}

// The line counts over every operand, a file named twice included, the
// cases, the lines and bytes written and the bytes read, against the size
// of them all: regular files by name, and what is left of standard input,
// once however often "-" names it. With a clock that moves a quarter
// second at each reading, every reading draws: the first after the first
// file's read, the last after the run's last write, with the totals, all
// read (what the reader gave back to standard input was read twice).
TEST(Progress, CountsEveryOperandAgainstTheirSize)
{
    const lagrange::testing::Scratch scratch;
    const std::string cases = "1 0 1\n1 0 2\n0\n"; // two programs: 30 bytes, 8 lines
    const std::string file = (scratch / "cases").string();
    std::ofstream(file) << cases;
    const std::string standard_input = cases + cases;
    MemorySource in(standard_input, 5, MemorySource::Kind::regular_file);
    StringSink out;
    StringSink err;
    SteppingClock clock{250ms};
    const std::vector<std::string_view> args = {"--progress", file, "-", file, "-"};
    EXPECT_EQ(lagrange::generator::tool(args, in, out, err, lagrange::open_file, clock.clock(), {}),
              0)
        << err.text;
    EXPECT_EQ(out.text.size(), 8 * 15U);
    // The size is 14 bytes of each file and 28 of standard input: 56.
    const std::string first = err.text.substr(1, err.text.find('\r', 1) - 1);
    EXPECT_EQ(first, "0 cases, 0 lines at 0/s, 14 B in, 0 B out, 0:00, 25%, 0:01 left");
    const std::size_t last_at = err.text.rfind('\r', err.text.size() - 2);
    const std::size_t drawn_at = err.text.rfind('\r', last_at - 1) + 1;
    const std::string last = err.text.substr(drawn_at, last_at - drawn_at);
    EXPECT_EQ(last.substr(0, last.find(" at ")), "8 cases, 32 lines");
    EXPECT_NE(last.find(" B in, 120 B out, "), std::string::npos) << last;
    EXPECT_TRUE(last.substr(0, last.find_last_not_of(' ') + 1).ends_with(", 100%")) << last;
    EXPECT_EQ(screen(err.text), "");
}

} // namespace
