// The input of lagrange-run, line by line, read in large blocks and kept
// where it lies: the machine decodes the usual line in place and asks for a
// line, whole or passed over, only when the bytes at hand do not settle it.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "common/quote.hpp"
#include "common/stream.hpp"

namespace lagrange::machine {

class LineReader {
public:
    // The byte after the last one read, and the padding after it: no line
    // holds it, so a decoder that meets it knows the line goes on elsewhere.
    static constexpr char kSentinel = '\0';
    static constexpr std::size_t kPadding = 16;

    // before_wait runs whenever the reader is about to ask the source for
    // more bytes, which may block.
    LineReader(Source& source, std::function<void()> before_wait, std::size_t block = kBlockSize);

    // The unread bytes, then the sentinel and kPadding bytes that may be
    // loaded but are never part of a line.
    const char* cursor() const { return pos_; }

    // Takes the line that ends with the line feed at `newline`, decoded by
    // the caller in place.
    void consume_through(const char* newline) { pos_ += newline + 1 - pos_; }

    // Whether a line that begins with `start`, and goes on past it, is to
    // be held whole.
    using HoldWhole = bool (*)(std::string_view start);

    // Stands for the bytes of a line that were passed over.
    static constexpr char kPassedOver = '\0';

    // The next line without its line feed; a last line with no line feed is
    // given as it is. Nothing once the input has ended.
    // A line that goes on past the bytes at hand is held whole only while
    // hold_whole says so of what has come of it (asked once more than
    // kShownBytes have, and again each time that doubles). Past that, the
    // rest of it is read and dropped, and the line comes as its first
    // kShownBytes bytes, kPassedOver and its last byte: no instruction,
    // quoted as the whole line is, and ending as it does. So a line that is
    // not wanted costs a block, however long.
    std::optional<std::string_view> next_line(HoldWhole hold_whole);

private:
    bool refill();
    std::string_view pass_over_line();

    Source& source_;
    std::function<void()> before_wait_;
    std::size_t block_;
    std::vector<char> buffer_;
    char* pos_ = nullptr;
    char* end_ = nullptr; // where the sentinel stands
    bool ended_ = false;
    std::array<char, kShownBytes + 2> passed_{}; // a line passed over, as given
};

} // namespace lagrange::machine
