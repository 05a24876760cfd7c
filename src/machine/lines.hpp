// The input of lagrange-run, line by line, read in large blocks and kept
// where it lies: the machine decodes the usual line in place and asks for a
// line, whole or passed over, only when the bytes at hand do not settle it.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "common/input_buffer.hpp"
#include "common/quote.hpp"
#include "common/stream.hpp"

namespace lagrange::machine {

class LineReader {
public:
    // The byte after the last one read. A line may hold it too, so a
    // decoder that meets it must check where it stands (cursor_end()): the
    // in-place decoder finds no line feed before it, and leaves the line to
    // next_line.
    static constexpr char kSentinel = '\0';
    static constexpr std::size_t kPadding = InputBuffer::kPadding;

    // before_wait runs whenever the reader is about to ask the source for
    // more bytes, which may block.
    LineReader(Source& source, std::function<void()> before_wait, std::size_t block = kBlockSize);

    // The unread bytes, then the sentinel and kPadding bytes that may be
    // loaded but are never part of a line.
    const char* cursor() const { return pos_; }

    // The bytes read from the source and not yet taken.
    std::string_view unread() const
    {
        return {pos_, static_cast<std::size_t>(buffer_.end() - pos_)};
    }

    // Takes the line that ends with the line feed at `newline`, decoded by
    // the caller in place.
    void consume_through(const char* newline) { pos_ = newline + 1; }
    // Takes the lines before `next`, decoded by the caller in place.
    void resume_at(const char* next) { pos_ = next; }

    // Whether a line that begins with `start`, and goes on past it, is to
    // be held whole, when its first `approved` bytes were let through before.
    using HoldWhole = bool (*)(std::string_view start, std::size_t approved);

    // Stands for the bytes of a line that were passed over.
    static constexpr char kPassedOver = '\0';

    // The next line without its line feed; a last line with no line feed is
    // given as it is. Nothing once the input has ended.
    // A line that goes on past the bytes at hand is held whole only while
    // hold_whole says so of what has come of it (asked at every read once
    // more than kShownBytes have come). Past that, the rest of it is read and
    // dropped, and the line comes as its first kShownBytes bytes,
    // kPassedOver and its last byte: no instruction, quoted as the whole
    // line is, and ending as it does. So a line that is not wanted costs a
    // block, however long.
    std::optional<std::string_view> next_line(HoldWhole hold_whole);

    // Whether the last line given was passed over because memory ran out
    // while it was held whole.
    bool cut_for_memory() const { return cut_for_memory_; }

private:
    bool read_more();
    std::string_view pass_over_line();

    InputBuffer buffer_;
    const char* pos_;
    bool cut_for_memory_ = false;
    std::array<char, kShownBytes + 2> passed_{}; // a line passed over, as given
};

} // namespace lagrange::machine
