// One input read once and served whole to several readers, each at its own
// pace: the threads that run one long program's X in groups each read every
// line of it. A reader that gets `lag` blocks ahead of the slowest waits for
// it, so what is held stays bounded however long the program is.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <list>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "common/stream.hpp"

namespace lagrange::machine {

class SharedInput {
public:
    SharedInput(Source& in, std::size_t readers, std::size_t lag);

    // Reader number `number`'s view of the input. It stops holding the
    // others back once it ends, as it does when destroyed; keep() leaves
    // the bytes it has not read to be taken by rest().
    class Reader final : public Source {
    public:
        Reader(SharedInput& shared, std::size_t number) noexcept : shared_(shared), number_(number)
        {
        }
        ~Reader() override { shared_.leave(number_, false); }
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        std::size_t read(std::span<char> into) override { return shared_.read(number_, into); }
        void keep() { shared_.leave(number_, true); }

    private:
        SharedInput& shared_;
        std::size_t number_;
    };

    // Once every reader has ended: the bytes read from the input that
    // reader `number`, which kept them, did not read.
    std::string rest(std::size_t number) const;
    // Whether the input was read to its end.
    bool ended() const;

private:
    // Where a reader stands: in which block, how far into it, and whether
    // it still reads or keeps what it left.
    struct Place {
        std::uint64_t block = 0;
        std::size_t offset = 0;
        bool reading = true;
        bool keeping = true;
    };

    std::size_t read(std::size_t number, std::span<char> into);
    void leave(std::size_t number, bool keep);
    // Whether reader `number` is to wait before it reads another block.
    bool too_far_ahead(std::size_t number) const;
    // Reads a block from the input, letting go of the lock meanwhile.
    void read_block(std::unique_lock<std::mutex>& lock);
    // Block number `block`, which is held.
    const std::string& block(std::uint64_t number) const;
    // Drops the blocks no reader is to read again.
    void trim();

    Source& in_;
    const std::size_t lag_;
    mutable std::mutex mutex_;
    std::condition_variable moved_; // a block read, a reader moved on, or one ended
    // A list, so that a block read joins it without asking for memory,
    // which could lose it.
    std::list<std::string> blocks_;
    std::uint64_t first_ = 0; // the number of blocks_.front()
    std::vector<Place> places_;
    bool busy_ = false; // a reader is reading from the input
    bool ended_ = false;
    std::exception_ptr failure_;
};

} // namespace lagrange::machine
