#include "common/progress.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <exception>
#include <limits>
#include <system_error>
#include <thread>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace lagrange {

namespace {

// A number in at most three significant digits, cut rather than rounded,
// so that it never shows more than it is, and the SI prefix of its scale:
// 999 and "", 1.23 and "k", 12.3 and "M", 123 and "G".
struct Scaled {
    std::string digits;
    std::string_view prefix;
};

Scaled scaled(std::uint64_t n)
{
    constexpr std::array<std::string_view, 7> kPrefixes = {"", "k", "M", "G", "T", "P", "E"};
    std::uint64_t unit = 1;
    std::size_t power = 0;
    for (; n / unit >= 1000; unit *= 1000)
        ++power;
    const std::uint64_t whole = n / unit;
    if (power == 0 || whole >= 100)
        return {std::to_string(whole), kPrefixes[power]};
    const std::size_t places = whole >= 10 ? 1 : 2;
    const std::uint64_t parts = places == 1 ? 10 : 100; // of the unit, shown after the point
    std::string fraction = std::to_string(n / (unit / parts) % parts);
    fraction.insert(0, places - fraction.size(), '0');
    return {std::to_string(whole) + "." + fraction, kPrefixes[power]};
}

// A count: "999", "1.23k", "45.6M".
std::string count_text(std::uint64_t n)
{
    Scaled s = scaled(n);
    return s.digits + std::string(s.prefix);
}

// A count of things: "1 program", "0 programs", "1.23k programs".
std::string count_of(std::uint64_t n, std::string_view thing)
{
    return count_text(n) + " " + std::string(thing) + (n == 1 ? "" : "s");
}

// Bytes: "999 B", "1.23 kB", "45.6 MB".
std::string bytes_text(std::uint64_t n)
{
    Scaled s = scaled(n);
    return s.digits + " " + std::string(s.prefix) + "B";
}

// A span of whole seconds: "0:05", "12:34", "1:02:03".
std::string time_text(std::uint64_t seconds)
{
    const auto two_digits = [](std::uint64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    const std::uint64_t minutes = seconds / 60;
    if (minutes < 60)
        return std::to_string(minutes) + ":" + two_digits(seconds % 60);
    return std::to_string(minutes / 60) + ":" + two_digits(minutes % 60) + ":" +
           two_digits(seconds % 60);
}

// A quotient of counts, whole, within what a count holds: past it a
// conversion would have no value.
std::uint64_t whole_count(double quotient)
{
    constexpr double kBeyond = 18446744073709551616.0; // 2^64
    return quotient >= kBeyond ? std::numeric_limits<std::uint64_t>::max()
                               : static_cast<std::uint64_t>(quotient);
}

// `part` of `whole` in whole per cent, part below whole and whole not 0.
std::uint64_t per_cent(std::uint64_t part, std::uint64_t whole)
{
    constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max() / 100;
    return whole > kLargest ? part / (whole / 100) : part * 100 / whole;
}

// What is left of the input, in whole seconds rounded up, at the rate it
// has been read so far.
std::uint64_t seconds_left(double elapsed, std::uint64_t read, std::uint64_t size)
{
    const double left = elapsed * static_cast<double>(size - read) / static_cast<double>(read);
    // Rounded up by hand: std::ceil would link the math library into
    // lagrange, whose loading every run pays for.
    const std::uint64_t whole = whole_count(left);
    const bool part_left = static_cast<double>(whole) < left;
    return part_left && whole < std::numeric_limits<std::uint64_t>::max() ? whole + 1 : whole;
}

// The share of the input read and the time left: ", 45%, 0:15 left". Once
// all is read, the work on the last of it may still take a while, so no
// time left is shown then.
std::string share_text(std::uint64_t read, std::uint64_t size, double elapsed)
{
    if (read >= size)
        return ", 100%";
    std::string text = ", " + std::to_string(per_cent(read, size)) + "%";
    if (read > 0)
        text += ", " + time_text(seconds_left(elapsed, read, size)) + " left";
    return text;
}

// Spaces to write a line's width of, a piece at a time.
constexpr std::string_view kSpaces =
    "                                                                ";

} // namespace

// What runs a few times a second at most, or once, is cold: kept out of
// the optimizer's weighing of the tools' hot paths.

std::chrono::nanoseconds steady_time()
{
    return std::chrono::steady_clock::now().time_since_epoch();
}

[[gnu::cold]] std::string progress_text(const Tally& tally, const Units& units,
                                        std::chrono::nanoseconds elapsed,
                                        std::optional<std::uint64_t> size)
{
    const double seconds = std::chrono::duration<double>(elapsed).count();
    const double rate = seconds > 0 ? static_cast<double>(tally.lines) / seconds : 0;
    std::string text = count_of(tally.done, units.done) + ", " + count_of(tally.lines, "line") +
                       " at " + count_text(whole_count(rate)) + "/s, " + bytes_text(tally.read) +
                       " in";
    if (units.shows_written)
        text += ", " + bytes_text(tally.written) + " out";
    text += ", " + time_text(whole_count(seconds));
    if (size && *size > 0)
        text += share_text(tally.read, *size, seconds);
    return text;
}

[[gnu::cold]] Heartbeat thread_heartbeat()
{
    return {kRedrawEvery, [](Heartbeat::Body body) { return std::jthread(std::move(body)); }};
}

[[gnu::cold]] Progress::Progress(Sink& err, Units units, Clock clock,
                                 std::optional<std::uint64_t> size, const Heartbeat& heartbeat)
    : err_(err), units_(units), clock_(std::move(clock)), size_(size), start_(clock_()),
      drawn_(start_)
{
    begin(heartbeat);
}

[[gnu::cold]] Progress::~Progress()
{
    if (heart_.joinable()) {
        heart_.request_stop();
        heart_.join();
    }
    clear();
}

// A thread that cannot begin, at a process's limit or short of memory,
// costs the run nothing: the ticks of the counted ends draw the line alone.
[[gnu::cold]] void Progress::begin(const Heartbeat& heartbeat) noexcept
{
    if (!heartbeat.start)
        return;
    try {
        heart_ = heartbeat.start([this, every = heartbeat.every](std::stop_token stop) {
            beat(std::move(stop), every);
        });
    } catch (const std::exception&) {
        // No heartbeat: the line is drawn as blocks pass.
    }
}

// Ticks every `every` until stopped; the stop wakes the wait at once. A
// lock or wait that fails ends the heartbeat alone.
[[gnu::cold]] void Progress::beat(std::stop_token stop, std::chrono::nanoseconds every) noexcept
{
    try {
        std::unique_lock lock(mutex_);
        while (!stopped_.wait_for(lock, stop, every, [&stop] { return stop.stop_requested(); }))
            tick_held();
    } catch (const std::exception&) {
        // The line goes on at the ticks of the counted ends.
    }
}

Tally Progress::tally() const
{
    const std::lock_guard lock(mutex_);
    return tally_;
}

void Progress::tick() noexcept
{
    try {
        const std::lock_guard lock(mutex_);
        tick_held();
    } catch (const std::system_error&) {
        // The lock failed: the line waits for a later tick.
    }
}

void Progress::tick_held() noexcept
{
    if (refused_)
        return;
    try {
        const std::chrono::nanoseconds now = clock_();
        if (now - drawn_ < kRedrawEvery)
            return;
        drawn_ = now;
        draw();
    } catch (const std::system_error&) {
        refused_ = true; // standard error cannot take it: the run goes on without
        shown_ = 0;
    } catch (const std::exception&) {
        // No memory for the text: the line waits for a later tick.
    }
}

// The line over the one shown, with spaces where the new one is shorter.
[[gnu::cold]] void Progress::draw()
{
    const std::string text = progress_text(tally_, units_, drawn_ - start_, size_);
    std::string line = "\r" + text;
    line.append(shown_ > text.size() ? shown_ - text.size() : 0, ' ');
    err_.write(line);
    shown_ = text.size();
}

[[gnu::cold]] void Progress::clear() noexcept
{
    try {
        const std::lock_guard lock(mutex_);
        clear_held();
    } catch (const std::system_error&) {
        // The lock failed: the line stays, as standard error would have.
    }
}

[[gnu::cold]] void Progress::clear_held() noexcept
{
    if (shown_ == 0)
        return;
    try {
        err_.write("\r");
        for (std::size_t left = shown_; left > 0;) {
            const std::size_t piece = std::min(left, kSpaces.size());
            err_.write(kSpaces.substr(0, piece));
            left -= piece;
        }
        err_.write("\r");
    } catch (const std::exception&) {
        refused_ = true;
    }
    shown_ = 0;
}

[[gnu::cold]] void Progress::message(Sink& err, std::string_view bytes)
{
    const std::lock_guard lock(mutex_);
    clear_held();
    err.write(bytes);
}

void ProgramLines::count(std::string_view bytes, Tally& tally)
{
    std::size_t at = 0;
    for (; at + 64 <= bytes.size(); at += 64)
        count_64(bytes.data() + at, tally);
    for (; at < bytes.size(); ++at)
        count_byte(bytes[at], tally);
}

std::uint64_t ProgramLines::positions_of(const char* bytes, char c)
{
    std::uint64_t positions = 0;
#ifdef __SSE2__
    const __m128i wanted = _mm_set1_epi8(c);
    for (std::size_t part = 0; part < 4; ++part) {
        __m128i sixteen{};
        std::memcpy(&sixteen, bytes + 16 * part, sizeof sixteen);
        const auto found =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, wanted)));
        positions |= static_cast<std::uint64_t>(found) << (16 * part);
    }
#else
    for (int i = 0; i < 64; ++i)
        positions |= static_cast<std::uint64_t>(bytes[i] == c) << i;
#endif
    return positions;
}

// The rule of the class's comment, for 64 bytes at once: a bit per byte,
// the bytes before the first carried in.
void ProgramLines::count_64(const char* bytes, Tally& tally)
{
    const std::uint64_t feeds = positions_of(bytes, '\n');
    const std::uint64_t returns = positions_of(bytes, '\r');
    const std::uint64_t feed_before = (feeds << 1) | after_line_feed_;
    const std::uint64_t return_before = (returns << 1) | after_carriage_return_;
    const std::uint64_t feed_two_before =
        (feeds << 2) | (after_line_feed_ << 1) | line_feed_before_last_;
    tally.lines += static_cast<std::uint64_t>(std::popcount(feeds));
    tally.done += static_cast<std::uint64_t>(
        std::popcount(feeds & (feed_before | (return_before & feed_two_before))));
    after_line_feed_ = feeds >> 63;
    after_carriage_return_ = returns >> 63;
    line_feed_before_last_ = (feeds >> 62) & 1;
}

void ProgramLines::count_byte(char c, Tally& tally)
{
    if (c == '\n') {
        ++tally.lines;
        if (after_line_feed_ != 0 || (after_carriage_return_ != 0 && line_feed_before_last_ != 0))
            ++tally.done;
    }
    line_feed_before_last_ = after_line_feed_;
    after_line_feed_ = c == '\n' ? 1 : 0;
    after_carriage_return_ = c == '\r' ? 1 : 0;
}

CountedSource::CountedSource(Source& source, Progress& progress, Counts counts)
    : source_(source), progress_(progress), counts_(counts)
{
}

CountedSource::CountedSource(std::unique_ptr<Source> source, Progress& progress, Counts counts)
    : held_(std::move(source)), source_(*held_), progress_(progress), counts_(counts)
{
}

std::size_t CountedSource::read(std::span<char> into)
{
    const std::size_t got = source_.read(into);
    progress_.count([&](Tally& tally) {
        tally.read += got;
        if (counts_ == Counts::programs)
            program_lines_.count(std::string_view(into.data(), got), tally);
    });
    return got;
}

CountedSink::CountedSink(Sink& sink, Progress& progress, Counts counts)
    : sink_(sink), progress_(progress), counts_(counts)
{
}

void CountedSink::write(std::string_view bytes)
{
    sink_.write(bytes);
    progress_.count([&](Tally& tally) {
        tally.written += bytes.size();
        if (counts_ == Counts::programs)
            program_lines_.count(bytes, tally);
    });
}

[[gnu::cold]] void MessageSink::write(std::string_view bytes)
{
    progress_.message(err_, bytes);
}

} // namespace lagrange
