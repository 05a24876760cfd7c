// The output buffer: finished text waits here and leaves in large writes.
// Each piece of output is formatted straight into the buffer, so that
// writing a line costs little more than storing its bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>

#include "common/stream.hpp"

namespace lagrange {

class Output {
public:
    explicit Output(Sink& sink, std::size_t size = kBlockSize) : sink_(sink)
    {
        make_buffer(size == 0 ? 1 : size);
    }

    // At least `size` writable bytes; advance() takes those actually
    // written. The buffer grows for a piece larger than itself, such as a
    // term of a case with very many points.
    std::span<char> room(std::size_t size)
    {
        if (size > static_cast<std::size_t>(limit_ - at_)) [[unlikely]]
            make_room(size);
        return {at_, limit_};
    }

    void advance(char* end) { at_ = end; }

    // Text that is already formed.
    void put(std::string_view text)
    {
        char* at = room(text.size()).data();
        std::memcpy(at, text.data(), text.size());
        advance(at + text.size());
    }

    // What is written from here until end_whole() goes out whole or not at
    // all: flush() hands on only what comes before it, so a run that ends
    // in the middle leaves nothing of it behind.
    void begin_whole() { whole_from_ = static_cast<std::size_t>(at_ - buffer_.get()); }
    void end_whole() { whole_from_ = kNone; }

    // Drops what was written since begin_whole(), which can no longer be
    // finished.
    void drop_whole()
    {
        if (whole_from_ == kNone)
            return;
        at_ = buffer_.get() + whole_from_;
        whole_from_ = kNone;
    }

    // Hands everything finished so far to the sink.
    void flush()
    {
        const std::size_t finished =
            whole_from_ == kNone ? static_cast<std::size_t>(at_ - buffer_.get()) : whole_from_;
        if (finished == 0)
            return;
        sink_.write({buffer_.get(), finished});
        keep_unfinished(finished);
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // Out of line, so that room() stays small enough to inline wherever a
    // piece is put.
    [[gnu::noinline]] void make_room(std::size_t size)
    {
        flush();
        if (size > static_cast<std::size_t>(limit_ - at_))
            grow(size);
    }

    // A buffer large enough for a piece of `size` after what is unfinished,
    // and for as much again as is unfinished: a whole piece put a little at
    // a time, such as a line of 600,000 values, doubles it rather than
    // growing it by each little, which copied it once per put. The old
    // buffer stays whole until the new one is had.
    void grow(std::size_t size)
    {
        const std::size_t unfinished = static_cast<std::size_t>(at_ - buffer_.get());
        const std::size_t room = std::max(size, unfinished);
        auto bigger = std::make_unique_for_overwrite<char[]>(unfinished + room);
        std::memcpy(bigger.get(), buffer_.get(), unfinished);
        buffer_ = std::move(bigger);
        at_ = buffer_.get() + unfinished;
        limit_ = at_ + room;
    }

    // Moves what follows the first `finished` bytes to the front.
    void keep_unfinished(std::size_t finished)
    {
        const std::size_t unfinished = static_cast<std::size_t>(at_ - buffer_.get()) - finished;
        std::memmove(buffer_.get(), buffer_.get() + finished, unfinished);
        at_ = buffer_.get() + unfinished;
        if (whole_from_ != kNone)
            whole_from_ = 0;
    }

    // Only bytes written are ever read back, so the buffer is not cleared:
    // clearing it cost as much as the rest of the tool's start-up.
    void make_buffer(std::size_t size)
    {
        buffer_ = std::make_unique_for_overwrite<char[]>(size);
        at_ = buffer_.get();
        limit_ = at_ + size;
    }

    Sink& sink_;
    std::unique_ptr<char[]> buffer_;
    char* at_ = nullptr;             // where the next byte goes
    char* limit_ = nullptr;          // the end of the buffer
    std::size_t whole_from_ = kNone; // where a piece that goes out whole began
};

} // namespace lagrange
