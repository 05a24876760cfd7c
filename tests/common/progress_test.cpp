// The progress line: its text, when it is drawn, and that it leaves
// nothing behind, on a clock the tests move by hand.
#include "common/progress.hpp"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "support/failing_sinks.hpp"
#include "support/memory_ends.hpp"
#include "support/screen.hpp"

namespace {

using namespace std::chrono_literals;
using lagrange::CountedSink;
using lagrange::CountedSource;
using lagrange::Counts;
using lagrange::Heartbeat;
using lagrange::kRedrawEvery;
using lagrange::MessageSink;
using lagrange::Progress;
using lagrange::progress_text;
using lagrange::Tally;
using lagrange::Units;
using lagrange::testing::MemorySource;
using lagrange::testing::screen;
using lagrange::testing::StringSink;

const Units kPrograms{"program", false};
const Units kCases{"case", true};

// A clock the test moves by hand.
struct HandClock {
    std::chrono::nanoseconds now{0};
    lagrange::Clock clock()
    {
        return [this] { return now; };
    }
};

// Counts in three significant digits, cut and never rounded up, bytes with
// their unit, the time as a clock shows it, and the share of the input and
// the time left only where the input's size is known.
TEST(ProgressText, ShowsEachFigureInShort)
{
    constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
    const struct {
        Tally tally;
        Units units;
        std::chrono::nanoseconds elapsed;
        std::optional<std::uint64_t> size;
        std::string text;
    } rows[] = {
        {{}, kPrograms, 0s, std::nullopt, "0 programs, 0 lines at 0/s, 0 B in, 0:00"},
        {{1234, 5678901, 45678901, 0},
         kPrograms,
         12500ms,
         100000000,
         "1.23k programs, 5.67M lines at 454k/s, 45.6 MB in, 0:12, 45%, 0:15 left"},
        {{999, 1000, 999999, 1050000000},
         kCases,
         3723s,
         std::nullopt,
         "999 cases, 1.00k lines at 0/s, 999 kB in, 1.05 GB out, 1:02:03"},
        {{10050, kMost, 1, 0},
         kPrograms,
         1s,
         2,
         "10.0k programs, 18.4E lines at 18.4E/s, 1 B in, "
         "0:01, 50%, 0:01 left"},
        // The time left rounded up, and held at the most a count holds.
        {{1, 3, 3, 0},
         kPrograms,
         1s,
         10,
         "1 program, 3 lines at 3/s, 3 B in, 0:01, 30%, 0:03 left"},
        {{1, 3, 1, 0},
         kPrograms,
         1s,
         kMost,
         "1 program, 3 lines at 3/s, 1 B in, 0:01, 0%, 5124095576030431:00:15 left"},
        // Nothing read yet, no time left; all read, none shown, as the
        // last of the input may still be at work; a size of 0 is no size.
        {{0, 0, 0, 0}, kPrograms, 1s, 10, "0 programs, 0 lines at 0/s, 0 B in, 0:01, 0%"},
        {{1, 1, 10, 0}, kPrograms, 60s, 10, "1 program, 1 line at 0/s, 10 B in, 1:00, 100%"},
        {{7, 70, 12, 0}, kPrograms, 61s, 10, "7 programs, 70 lines at 1/s, 12 B in, 1:01, 100%"},
        {{7, 70, 12, 0}, kPrograms, 61s, 0, "7 programs, 70 lines at 1/s, 12 B in, 1:01"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(progress_text(row.tally, row.units, row.elapsed, row.size), row.text);
}

// The line is drawn once a quarter second has passed since the start or
// the last drawing, and not between: a run shorter than that draws none.
TEST(Progress, DrawsAtMostFourTimesASecond)
{
    HandClock hand;
    StringSink err;
    Progress progress(err, kPrograms, hand.clock(), std::nullopt);
    const struct {
        std::chrono::milliseconds at;
        std::uint64_t done;
        std::string drawn; // what the tick adds to standard error
    } ticks[] = {
        {100ms, 1, ""},
        {249ms, 2, ""},
        {250ms, 3, "\r3 programs, 0 lines at 0/s, 0 B in, 0:00"},
        {499ms, 4, ""},
        {500ms, 15, "\r15 programs, 0 lines at 0/s, 0 B in, 0:00"},
        {1900ms, 6, "\r6 programs, 0 lines at 0/s, 0 B in, 0:01 "},
    };
    for (const auto& tick : ticks) {
        hand.now = tick.at;
        const std::size_t before = err.text.size();
        progress.count([&](Tally& tally) { tally.done = tick.done; });
        EXPECT_EQ(err.text.substr(before), tick.drawn) << tick.at.count();
    }
    EXPECT_EQ(screen(err.text), "6 programs, 0 lines at 0/s, 0 B in, 0:01");
}

// Taken off before each message and at the end, the line leaves on screen
// the messages alone, each on a line of its own; a message while no line
// is shown is written as it is.
TEST(Progress, LeavesTheMessagesAloneOnScreen)
{
    HandClock hand;
    StringSink err;
    {
        Progress progress(err, kCases, hand.clock(), 100);
        MessageSink messages(err, progress);
        messages.write("lagrange: first\n");
        EXPECT_EQ(err.text, "lagrange: first\n");
        hand.now = 300ms;
        progress.count([](Tally& tally) { tally.read = 40; });
        messages.write("lagrange: second\n");
        messages.write("lagrange: third\n");
        hand.now = 600ms;
        progress.tick();
        EXPECT_EQ(screen(err.text),
                  "lagrange: first\nlagrange: second\nlagrange: third\n"
                  "0 cases, 0 lines at 0/s, 40 B in, 0 B out, 0:00, 40%, 0:01 left");
    }
    EXPECT_EQ(screen(err.text), "lagrange: first\nlagrange: second\nlagrange: third\n");
    EXPECT_EQ(err.text.back(), '\r');
}

// A line shorter than the one it is drawn over hides what the longer one
// showed past it; clearing takes off a line of any width.
TEST(Progress, AShorterLineHidesTheLongerOne)
{
    HandClock hand;
    StringSink err;
    Progress progress(err, kPrograms, hand.clock(), std::nullopt);
    hand.now = 1s;
    progress.count([](Tally& tally) { tally = {123456789, 123456789, 123456789, 0}; });
    hand.now = 2s;
    progress.count([](Tally& tally) { tally = {}; });
    EXPECT_EQ(screen(err.text), "0 programs, 0 lines at 0/s, 0 B in, 0:02");
    progress.clear();
    EXPECT_EQ(screen(err.text), "");

    StringSink wide_err;
    const std::string wide(200, 'p');
    Progress wide_line(wide_err, {wide, false}, hand.clock(), std::nullopt);
    hand.now = 3s;
    wide_line.tick();
    EXPECT_GT(wide_err.text.size(), 200u);
    wide_line.clear();
    EXPECT_EQ(screen(wide_err.text), "");
}

// Standard error that refuses the line costs the run nothing: no tick
// throws, and none writes again.
TEST(Progress, StandardErrorThatFailsEndsTheLineAlone)
{
    class Refusing final : public lagrange::Sink {
    public:
        void write(std::string_view /*bytes*/) override
        {
            ++writes;
            throw std::system_error(EIO, std::generic_category(), "write error");
        }
        int writes = 0;
    };
    HandClock hand;
    Refusing err;
    Progress progress(err, kPrograms, hand.clock(), std::nullopt);
    hand.now = 1s;
    EXPECT_NO_THROW(progress.tick());
    hand.now = 2s;
    EXPECT_NO_THROW(progress.tick());
    EXPECT_NO_THROW(progress.clear());
    EXPECT_EQ(err.writes, 1);
}

// No memory for the line's text: the tick passes, and a later one draws.
TEST(Progress, ALineThereIsNoMemoryForWaits)
{
    HandClock hand;
    lagrange::testing::OutOfMemoryAtSink err(1);
    Progress progress(err, kPrograms, hand.clock(), std::nullopt);
    hand.now = 1s;
    EXPECT_NO_THROW(progress.tick());
    EXPECT_EQ(err.text, "");
    hand.now = 2s;
    progress.tick();
    EXPECT_EQ(screen(err.text), "0 programs, 0 lines at 0/s, 0 B in, 0:02");
}

// The counted ends pass every byte on, count bytes and, where asked,
// lines, and tick after each read or write; the input's size passes too.
TEST(Progress, CountedEndsCountWhatPassesAndTick)
{
    HandClock hand;
    StringSink err;
    Progress progress(err, kCases, hand.clock(), std::nullopt);
    MemorySource input("1 0 7\n2 1 2\n3 4 0\n", 7);
    CountedSource in(input, progress, Counts::bytes);
    StringSink output;
    CountedSink out(output, progress, Counts::programs);
    char bytes[64];
    hand.now = 1s;
    EXPECT_EQ(in.read(bytes), 7u);
    EXPECT_EQ(progress.tally().read, 7u);
    EXPECT_EQ(progress.tally().lines, 0u);
    EXPECT_EQ(screen(err.text), "0 cases, 0 lines at 0/s, 7 B in, 0 B out, 0:01");
    out.write("POP\nNUM 7\nEND\n\n");
    EXPECT_EQ(output.text, "POP\nNUM 7\nEND\n\n");
    EXPECT_EQ(progress.tally().written, 15u);
    EXPECT_EQ(progress.tally().lines, 4u);
    EXPECT_EQ(progress.tally().done, 1u);
    hand.now = 2s;
    out.write("x");
    EXPECT_EQ(screen(err.text), "1 case, 4 lines at 2/s, 7 B in, 16 B out, 0:02");

    CountedSource held(
        std::make_unique<MemorySource>("a\nb\n\nc", 64, MemorySource::Kind::regular_file), progress,
        Counts::programs);
    EXPECT_EQ(held.remaining(), 6u);
    EXPECT_EQ(held.read(bytes), 6u);
    EXPECT_EQ(progress.tally().lines, 7u);
    EXPECT_EQ(progress.tally().done, 2u);
    EXPECT_EQ(held.remaining(), 0u);
    EXPECT_EQ(in.remaining(), std::nullopt);
}

// A stream of programs counts a line at each line feed and a program at
// each separator, an empty line or a carriage return alone, as the machine
// frames them, wherever the blocks cut it: "\r" or "\r\r" at a block's end
// is kept for the next.
TEST(ProgramLines, CountsEachSeparatorWhereverTheBlocksCut)
{
    const struct {
        std::string_view stream;
        std::uint64_t lines;
        std::uint64_t programs;
    } rows[] = {
        {"POP\nNUM 7\nEND\n\nPOP\nEND\n\n", 7, 2},
        {"\n\n", 2, 2},                   // empty programs, each its own
        {"END\r\n\r\nPOP\r\n\r\n", 4, 2}, // CRLF
        {"\r\r\n \n\rx\nx\r\n", 4, 0},    // no separator
        {"END\n\nPOP", 2, 1},             // the last line has no line feed yet
    };
    for (const auto& row : rows) {
        for (std::size_t cut = 0; cut <= row.stream.size(); ++cut) {
            for (std::size_t second = cut; second <= row.stream.size(); ++second) {
                lagrange::ProgramLines lines;
                Tally tally;
                lines.count(row.stream.substr(0, cut), tally);
                lines.count(row.stream.substr(cut, second - cut), tally);
                lines.count(row.stream.substr(second), tally);
                EXPECT_EQ(tally.lines, row.lines) << row.stream << " " << cut << " " << second;
                EXPECT_EQ(tally.done, row.programs) << row.stream << " " << cut << " " << second;
            }
        }
    }
}

// The rule said a line at a time: the plain way to the counts that
// ProgramLines takes 64 bytes at a time.
Tally count_line_by_line(std::string_view stream)
{
    Tally tally;
    std::size_t start = 0;
    for (std::size_t end = stream.find('\n'); end != std::string_view::npos;
         start = end + 1, end = stream.find('\n', start)) {
        const std::string_view line = stream.substr(start, end - start);
        ++tally.lines;
        if (line.empty() || line == "\r")
            ++tally.done;
    }
    return tally;
}

// Streams of line feeds, carriage returns and letters, long enough to
// cross several 64-byte steps, cut into blocks at random: the counts are
// the plain way's wherever the cuts fall, a step's end included.
TEST(ProgramLines, CountAsTheLinesThemselvesSayOnRandomStreams)
{
    std::mt19937 random(7);
    constexpr std::string_view kBytes = "\n\n\n\r\rx";
    for (int round = 0; round < 2000; ++round) {
        std::string stream(std::uniform_int_distribution<std::size_t>(0, 300)(random), 'x');
        for (char& c : stream)
            c = kBytes[std::uniform_int_distribution<std::size_t>(0, kBytes.size() - 1)(random)];
        lagrange::ProgramLines lines;
        Tally tally;
        for (std::size_t at = 0; at < stream.size();) {
            const std::size_t size = std::uniform_int_distribution<std::size_t>(0, 140)(random);
            lines.count(std::string_view(stream).substr(at, size), tally);
            at += size;
        }
        const Tally expected = count_line_by_line(stream);
        EXPECT_EQ(tally.lines, expected.lines) << testing::PrintToString(stream);
        EXPECT_EQ(tally.done, expected.done) << testing::PrintToString(stream);
    }
}

// The positions of a byte in 64 bytes, each bit against the byte itself.
TEST(ProgramLines, FindsEachPositionOfAByte)
{
    std::mt19937 random(11);
    std::array<char, 64> bytes{};
    for (int round = 0; round < 200; ++round) {
        for (char& c : bytes)
            c = "\n\rx\xff"[std::uniform_int_distribution<int>(0, 3)(random)];
        for (const char wanted : {'\n', '\r', '\xff'}) {
            const std::uint64_t positions =
                lagrange::ProgramLines::positions_of(bytes.data(), wanted);
            for (std::size_t i = 0; i < bytes.size(); ++i)
                EXPECT_EQ((positions >> i) & 1, bytes[i] == wanted ? 1u : 0u) << i;
        }
    }
}

// Standard error shared with the heartbeat's thread: each write goes in
// whole, and what is written can be read while it beats. Like a slow
// terminal, it lets the other thread run before each write.
class SharedSink final : public lagrange::Sink {
public:
    void write(std::string_view bytes) override
    {
        std::this_thread::yield();
        const std::lock_guard lock(mutex_);
        text_ += bytes;
    }
    std::string text() const
    {
        const std::lock_guard lock(mutex_);
        return text_;
    }

private:
    mutable std::mutex mutex_;
    std::string text_;
};

// A clock the test moves by hand, or that moves on by `step` at each
// reading, while the heartbeat reads it.
struct SharedClock {
    std::chrono::nanoseconds step{0};
    std::atomic<std::chrono::nanoseconds> now{std::chrono::nanoseconds{0}};
    lagrange::Clock clock()
    {
        return [this] {
            std::chrono::nanoseconds at = now.load();
            while (!now.compare_exchange_weak(at, at + step)) {
            }
            return at + step;
        };
    }
};

// The tools' heartbeat, beating as often as it can.
Heartbeat fast_heartbeat()
{
    Heartbeat heartbeat = lagrange::thread_heartbeat();
    heartbeat.every = std::chrono::microseconds(20);
    return heartbeat;
}

// Waits for what another thread will do, for as long as a loaded machine
// may take: false only when it never comes.
template <typename Done>
bool eventually(Done done)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// While nothing is read or written, as when a run computes a program's
// end, the heartbeat draws the line again as the time moves on; stopped,
// the line is taken off.
TEST(Heartbeat, RedrawsTheTimeWhileNothingIsRead)
{
    SharedClock hand;
    SharedSink err;
    {
        Progress progress(err, kPrograms, hand.clock(), 100, fast_heartbeat());
        progress.count([](Tally& tally) { tally.read = 40; });
        hand.now = 1s;
        EXPECT_TRUE(eventually([&] {
            return screen(err.text()) ==
                   "0 programs, 0 lines at 0/s, 40 B in, 0:01, 40%, 0:02 left";
        }));
        hand.now = 5s;
        EXPECT_TRUE(eventually([&] {
            return screen(err.text()) ==
                   "0 programs, 0 lines at 0/s, 40 B in, 0:05, 40%, 0:08 left";
        }));
    }
    EXPECT_EQ(screen(err.text()), "");
}

// The stop wakes the heartbeat at once, however long it would sleep: the
// line is not held a day on screen after the run. (A heartbeat deaf to
// the stop hangs here.)
TEST(Heartbeat, StopsWithoutWaitingForItsBeat)
{
    StringSink err;
    std::atomic<bool> begun = false;
    Heartbeat daily = lagrange::thread_heartbeat();
    daily.every = std::chrono::hours(24);
    daily.start = [&begun, start = daily.start](Heartbeat::Body body) {
        return start([&begun, body = std::move(body)](std::stop_token stop) {
            begun = true;
            body(std::move(stop));
        });
    };
    HandClock hand;
    {
        Progress progress(err, kPrograms, hand.clock(), std::nullopt, daily);
        hand.now = 1s;
        progress.tick();
        EXPECT_TRUE(eventually([&] { return begun.load(); }));
        // Time to fall asleep in its wait, so that the stop must wake it.
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(screen(err.text), "");
}

// A message goes out whole, on a line of its own, however often the
// heartbeat draws around it; the line is drawn again after each.
TEST(Heartbeat, NeverDrawsInsideAMessage)
{
    constexpr int kMessages = 3000;
    SharedClock stepping{kRedrawEvery};
    SharedSink err;
    std::string messages;
    {
        Progress progress(err, kCases, stepping.clock(), std::nullopt, fast_heartbeat());
        MessageSink sink(err, progress);
        const auto line_shown = [&] { return !screen(err.text()).ends_with('\n'); };
        for (int k = 0; k < kMessages; ++k) {
            const std::string message = "lagrange: message " + std::to_string(k) + "\n";
            sink.write(message);
            messages += message;
            if (k % 100 == 0) {
                EXPECT_TRUE(eventually(line_shown)) << k;
            }
        }
    }
    EXPECT_EQ(screen(err.text()), messages);
}

} // namespace
