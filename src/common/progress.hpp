// The progress line of a long run (--progress): one line on standard
// error, redrawn in place a few times a second, that says what the run has
// done, how fast and for how long, and, when its input is a regular file,
// how much of it is read and the time left. Each tool gives only its
// counts and what it calls them; the line's form is kept here alone.
//
// The line is drawn with a carriage return and taken off with spaces and
// another, never with a terminal's escape codes, so that standard error
// sent to a file holds no control sequences but those two.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "common/stream.hpp"

namespace lagrange {

// The time since some fixed point. The tools read the steady clock; the
// tests move one by hand, so that what is drawn never hangs on the speed
// of the machine.
using Clock = std::function<std::chrono::nanoseconds()>;

// The steady clock, as the tools read it.
std::chrono::nanoseconds steady_time();

// What a run has done so far.
struct Tally {
    std::uint64_t done = 0;    // programs that passed: cases written, or programs read
    std::uint64_t lines = 0;   // of the programs: written, or read
    std::uint64_t read = 0;    // bytes
    std::uint64_t written = 0; // bytes
};

// What a tool calls one of the things it counts, and whether it shows the
// bytes it writes.
struct Units {
    std::string_view done; // "case", "program"
    bool shows_written = false;
};

// The line's text, as "1234 programs, 5.67M lines at 1.23M/s, 45.6 MB in,
// 0:12, 45%, 0:15 left": the bytes written follow those read ("12.3 MB
// out") where the tool shows them; the share read and the time left only
// when `size`, the bytes the input held at the start, is known and not 0,
// the time left once something is read.
std::string progress_text(const Tally& tally, const Units& units, std::chrono::nanoseconds elapsed,
                          std::optional<std::uint64_t> size);

// How often the line is drawn, at most.
inline constexpr std::chrono::milliseconds kRedrawEvery{250};

// What ticks while no block is read or written, so that the time shown
// moves on while a run computes: a thread that ticks every `every`, begun
// by `start` (the tools: a std::jthread). Without `start`, nothing does,
// as in the tests that move the clock by hand.
struct Heartbeat {
    using Body = std::function<void(std::stop_token)>;
    std::chrono::nanoseconds every = kRedrawEvery;
    std::function<std::jthread(Body)> start;
};

// The heartbeat of the tools: a std::jthread every kRedrawEvery.
Heartbeat thread_heartbeat();

class Progress {
public:
    // The line goes to `err`; `size` is the bytes the input holds, where
    // it is a regular file. A heartbeat that cannot begin leaves the line
    // to the ticks of the counted ends.
    Progress(Sink& err, Units units, Clock clock, std::optional<std::uint64_t> size,
             const Heartbeat& heartbeat = {});
    // Stops the heartbeat, then takes the line off, however the run ended.
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // What is counted so far.
    Tally tally() const;

    // Changes the tally, then ticks, under the lock the drawing holds, so
    // that the heartbeat never draws a tally half changed.
    template <typename Change>
    void count(Change change)
    {
        const std::lock_guard lock(mutex_);
        change(tally_);
        tick_held();
    }

    // Called after each block of work, and by the heartbeat: draws the
    // line once kRedrawEvery has passed since it was last drawn or the run
    // began, so that a short run draws none. It never throws, as it runs
    // inside a read: a line there is no memory for waits for a later tick.
    void tick() noexcept;

    // Takes the line off, where one is shown: at the end.
    void clear() noexcept;

    // Writes a message to `err` with the line taken off, so that it stands
    // on a line of its own: no drawing comes between.
    void message(Sink& err, std::string_view bytes);

private:
    void tick_held() noexcept;
    void clear_held() noexcept;
    void draw();
    void beat(std::stop_token stop, std::chrono::nanoseconds every) noexcept;
    void begin(const Heartbeat& heartbeat) noexcept;

    Sink& err_;
    Units units_;
    Clock clock_;
    std::optional<std::uint64_t> size_;
    mutable std::mutex mutex_; // over all below: the ends, the heartbeat and messages share them
    Tally tally_;
    std::chrono::nanoseconds start_;
    std::chrono::nanoseconds drawn_;      // when the line was last drawn, or the start
    std::size_t shown_ = 0;               // the width of the line on screen, 0 when none is
    bool refused_ = false;                // standard error failed: no line is drawn again
    std::condition_variable_any stopped_; // wakes the heartbeat at once when it is stopped
    std::jthread heart_;                  // last, as it uses all above
};

// What a counted end counts: the bytes alone, or, of a stream of programs,
// also its lines and the programs they end.
enum class Counts : bool { bytes, programs };

// The lines of a stream of programs and the programs they end, counted a
// block at a time, so that no program's path pays for it: each separator
// (an empty line, or a lone carriage return, as the machine frames a CRLF
// stream) ends one program. The line at a block's end goes on in the next.
//
// A line feed ends a separator where the byte before it is a line feed (or
// none came yet), or is a carriage return with a line feed (or nothing)
// before it. Tested so, 64 bytes take a few instructions, where a line at
// a time took some 50 a line.
class ProgramLines {
public:
    void count(std::string_view bytes, Tally& tally);

    // Bit i set where bytes[i] is `c`, of the 64 bytes at `bytes`.
    static std::uint64_t positions_of(const char* bytes, char c);

private:
    void count_64(const char* bytes, Tally& tally);
    void count_byte(char c, Tally& tally);

    // What came last: whether the last byte was a line feed, or none came
    // yet; whether it was a carriage return; whether the byte before it
    // was a line feed, or none came.
    std::uint64_t after_line_feed_ = 1;
    std::uint64_t after_carriage_return_ = 0;
    std::uint64_t line_feed_before_last_ = 1;
};

// Input read under the progress line: its bytes, and, of programs, its
// lines and programs, are counted after each read, which is a tick.
class CountedSource final : public Source {
public:
    CountedSource(Source& source, Progress& progress, Counts counts);
    // The same over a source it holds, such as a file it closes when done.
    CountedSource(std::unique_ptr<Source> source, Progress& progress, Counts counts);

    std::size_t read(std::span<char> into) override;
    // Bytes given back stay counted: they were read, and the share read
    // stops at all of it.
    void give_back(std::size_t bytes) override { source_.give_back(bytes); }
    std::optional<std::uint64_t> remaining() const override { return source_.remaining(); }
    bool ready() const override { return source_.ready(); }

private:
    std::unique_ptr<Source> held_;
    Source& source_;
    Progress& progress_;
    Counts counts_;
    ProgramLines program_lines_;
};

// Output written under the progress line: its bytes, and, of programs,
// its lines and programs, are counted after each write, which is a tick.
class CountedSink final : public Sink {
public:
    CountedSink(Sink& sink, Progress& progress, Counts counts);
    void write(std::string_view bytes) override;

private:
    Sink& sink_;
    Progress& progress_;
    Counts counts_;
    ProgramLines program_lines_;
};

// Standard error under the progress line: the line is taken off before a
// message goes out, so that the message stands on a line of its own, and
// is drawn again at a later tick.
class MessageSink final : public Sink {
public:
    MessageSink(Sink& err, Progress& progress) : err_(err), progress_(progress) {}
    void write(std::string_view bytes) override;

private:
    Sink& err_;
    Progress& progress_;
};

} // namespace lagrange
