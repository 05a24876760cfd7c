/*
 * Threads take turns at fetching blocks from the source into a queue, from which the others copy
 * under one mutex. read() serves a reader from the queue if it can; otherwise it fetches the next
 * block itself or waits on moved_, then looks again. A block leaves the front once no place needs
 * it, which is checked when a reader finishes a block or leaves.
 */
#include "machine/shared_input.hpp"

#include <algorithm>
#include <iterator>
#include <system_error>
#include <utility>

namespace lagrange::machine {

// With a lag of 0 a reader would count as too far ahead of itself, and all would wait for ever.
SharedInput::SharedInput(Source& in, std::size_t readers, std::size_t lag)
    : in_(in), lag_(std::max<std::size_t>(lag, 1)), places_(readers)
{
}

std::size_t SharedInput::read(std::size_t number, std::span<char> into)
{
    std::unique_lock lock(mutex_);
    Place& place = places_[number];
    for (;;) {
        if (place.block < first_ + blocks_.size()) {
            const std::string& bytes = block(place.block);
            const std::size_t n = std::min(into.size(), bytes.size() - place.offset);
            std::copy_n(bytes.data() + place.offset, n, into.data());
            place.offset += n;
            if (place.offset == bytes.size()) {
                ++place.block;
                place.offset = 0;
                // This may free the block `bytes` refers to.
                trim();
                moved_.notify_all();
            }
            return n;
        }
        // Looked at only when the held blocks run out, so a reader first gets what came before the
        // failure.
        if (failure_)
            std::rethrow_exception(failure_);
        if (ended_)
            return 0;
        if (busy_ || too_far_ahead(number))
            moved_.wait(lock);
        else
            read_block(lock);
    }
}

bool SharedInput::too_far_ahead(std::size_t number) const
{
    const std::uint64_t at = places_[number].block;
    // With a lag of 2, a reader at block 5 waits for one at 3, as 5 - 3 >= 2; for one at 7, min()
    // gives 5 - 5 = 0 where 5 - 7 would wrap.
    return std::any_of(places_.begin(), places_.end(), [&](const Place& other) {
        return other.reading && at - std::min(at, other.block) >= lag_;
    });
}

void SharedInput::read_block(std::unique_lock<std::mutex>& lock)
{
    // Keeps other readers off the source while the lock is open; they can still copy held blocks.
    busy_ = true;
    lock.unlock();
    std::list<std::string> read;
    std::exception_ptr failure;
    try {
        std::string& bytes = read.emplace_back(kBlockSize, '\0');
        bytes.resize(in_.read(bytes));
    } catch (const std::system_error&) {
        failure = std::current_exception();
    } catch (...) {
        // Memory ran out before anything was read: the reader's program
        // pays for it, and the next read tries again.
        lock.lock();
        busy_ = false;
        moved_.notify_all();
        throw;
    }
    lock.lock();
    busy_ = false;
    if (failure)
        failure_ = failure;
    else if (read.front().empty())
        ended_ = true;
    else
        blocks_.splice(blocks_.end(), read);
    moved_.notify_all();
}

const std::string& SharedInput::block(std::uint64_t number) const
{
    return *std::next(blocks_.begin(), static_cast<std::ptrdiff_t>(number - first_));
}

void SharedInput::leave(std::size_t number, bool keep)
{
    const std::lock_guard lock(mutex_);
    Place& place = places_[number];
    // The first call decides, so the destructor does not undo keep().
    if (!place.reading)
        return;
    place.reading = false;
    place.keeping = keep;
    trim();
    moved_.notify_all();
}

void SharedInput::trim()
{
    // Starts past the last block: with no place left to need one, all go.
    std::uint64_t needed = first_ + blocks_.size();
    for (const Place& place : places_)
        if (place.reading || place.keeping)
            needed = std::min(needed, place.block);
    for (; first_ < needed; ++first_)
        blocks_.pop_front();
}

std::string SharedInput::rest(std::size_t number) const
{
    const std::lock_guard lock(mutex_);
    const Place& place = places_[number];
    std::string rest;
    for (std::uint64_t block = place.block; block < first_ + blocks_.size(); ++block)
        rest.append(this->block(block), block == place.block ? place.offset : 0);
    return rest;
}

bool SharedInput::ended() const
{
    const std::lock_guard lock(mutex_);
    return ended_;
}

} // namespace lagrange::machine
