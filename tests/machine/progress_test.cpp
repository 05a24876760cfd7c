// lagrange-run --progress: the same standard output and status as without
// it, in every layout; standard error that shows, once the line is taken
// off, the messages alone; and the line's counts, on a clock that moves a
// tenth of a second at each reading.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "common/messages.hpp"
#include "common/progress.hpp"
#include "machine/tool.hpp"
#include "support/failing_sinks.hpp"
#include "support/files.hpp"
#include "support/memory_ends.hpp"
#include "support/screen.hpp"

namespace {

using lagrange::testing::MemorySource;
using lagrange::testing::screen;
using lagrange::testing::SteppingClock;
using lagrange::testing::StringSink;

// Serves its bytes, then fails as a disk can.
class FailingAfter final : public lagrange::Source {
public:
    FailingAfter(std::string_view bytes, std::size_t chunk) : bytes_(bytes, chunk) {}
    std::size_t read(std::span<char> into) override
    {
        if (const std::size_t got = bytes_.read(into))
            return got;
        throw lagrange::ReadError(EIO, std::generic_category(), lagrange::messages::kReadError);
    }

private:
    MemorySource bytes_;
};

struct Ran {
    int status;
    std::string out;
    std::string err;
};

enum class Fails { nothing, input, output };

// A heartbeat whose thread cannot begin, as at a process's limit.
lagrange::Heartbeat heartless_thread()
{
    return {lagrange::kRedrawEvery, [](const lagrange::Heartbeat::Body& /*body*/) -> std::jthread {
                throw std::system_error(EAGAIN, std::generic_category(), "thread");
            }};
}

Ran run(std::string_view input, std::vector<std::string_view> args, std::size_t chunk, Fails fails,
        SteppingClock& clock, const lagrange::Heartbeat& heartbeat = {})
{
    MemorySource memory(input, chunk);
    FailingAfter failing(input, chunk);
    lagrange::Source& in = fails == Fails::input ? static_cast<lagrange::Source&>(failing) : memory;
    StringSink out;
    lagrange::testing::FullDiskSink filling(2); // fails once the line was drawn
    lagrange::Sink& sink = fails == Fails::output ? static_cast<lagrange::Sink&>(filling) : out;
    StringSink err;
    const int status = lagrange::machine::tool(args, in, sink, err, {}, clock.clock(), heartbeat);
    return {status, fails == Fails::output ? filling.text : out.text, err.text};
}

// With --progress, standard output and the status are those of the run
// without it, in every layout, and standard error, as a terminal shows it
// once the line is taken off, holds the same messages, each on its own
// line, however the run ends: cleanly, with faults, with input or output
// that fails once the line was drawn, or with a bad X. Without it, the clock is never read and
// standard error holds the messages alone. A heartbeat that cannot begin,
// as at a process's limit, changes nothing of the run, nor adds a word.
TEST(Progress, ChangesNothingButStandardErrorWhileItRuns)
{
    std::string many;
    for (int k = 0; k < 40; ++k)
        many += "POP\nNUM " + std::to_string(k) + "\nEND\n\n";
    const std::string faulty = lagrange::testing::fixture("faults.in");
    const struct {
        std::string_view input;
        std::vector<std::string_view> args;
        Fails fails;
        bool draws; // a line at least once, so that there is one to take off
    } rows[] = {
        {many, {"1", "2"}, Fails::nothing, true},
        {faulty, {"0", "1/2"}, Fails::nothing, true},
        {faulty, {"--domain=integer", "0", "-7"}, Fails::nothing, true},
        {many, {"3"}, Fails::input, true},
        {faulty, {"3"}, Fails::output, true},
        {many, {"1", "x"}, Fails::nothing, false},
    };
    for (const auto& row : rows) {
        for (const std::string_view layout : {"--domain=rational", "--table", "--trace"}) {
            std::vector<std::string_view> args = row.args;
            args.push_back(layout);
            SteppingClock unread;
            const Ran plain = run(row.input, args, 5, row.fails, unread);
            EXPECT_EQ(unread.readings, 0);
            EXPECT_EQ(plain.err.find('\r'), std::string::npos);

            args.emplace_back("--progress");
            SteppingClock clock;
            const Ran shown = run(row.input, args, 5, row.fails, clock);
            const std::string what = std::string(row.input.substr(0, 20)) + " " +
                                     std::string(args.front()) + " " + std::string(layout);
            EXPECT_EQ(shown.status, plain.status) << what;
            EXPECT_TRUE(shown.out == plain.out) << what;
            EXPECT_EQ(screen(shown.err), plain.err) << what;
            if (row.draws) {
                EXPECT_NE(shown.err.find(" lines at "), std::string::npos) << what;
            }

            SteppingClock again;
            const Ran unbeaten = run(row.input, args, 5, row.fails, again, heartless_thread());
            EXPECT_EQ(unbeaten.status, shown.status) << what;
            EXPECT_TRUE(unbeaten.out == shown.out) << what;
            EXPECT_EQ(unbeaten.err, shown.err) << what;
        }
    }
}

// The line counts, in every layout, the programs read (by their empty
// lines), the lines and bytes read, and, for input from a regular file,
// the share read and the time left. One program a read, a tenth of a
// second a reading: the third reading draws, and so does the sixth.
TEST(Progress, CountsWhatEachLayoutRan)
{
    std::string input;
    for (int k = 1; k <= 6; ++k)
        input += "POP\nNUM " + std::to_string(k) + "\nEND\n\n";
    const std::string last = "6 programs, 24 lines at 40/s, 90 B in, 0:00, 100%";
    // The last line hides the end of the longer one before it; taking it
    // off then needs only its own width.
    const std::string expected = "\r3 programs, 12 lines at 40/s, 45 B in, 0:00, 50%, 0:01 left\r" +
                                 last + std::string(10, ' ') + "\r" +
                                 std::string(last.size(), ' ') + "\r";
    for (const std::string_view layout : {"--domain=rational", "--table", "--trace"}) {
        MemorySource in(input, 15, MemorySource::Kind::regular_file);
        StringSink out;
        StringSink err;
        SteppingClock clock;
        const std::vector<std::string_view> args = {"--progress", layout, "0"};
        EXPECT_EQ(lagrange::machine::tool(args, in, out, err, {}, clock.clock(), {}), 0);
        EXPECT_EQ(err.text, expected) << layout;
    }
}

} // namespace
