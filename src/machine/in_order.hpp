// Work done on several threads and handed on in the order it came: each
// item added goes to the first worker free, and a writer thread takes the
// items in turn, each once it and every item before it are done.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace lagrange::machine {

// The cores this process may run on, as the scheduler allows it; 1 where
// it cannot tell.
std::size_t available_cores();

// Whether `thread` began, running `body`: not at a limit of processes or
// of memory.
template <class Body>
bool start_thread(std::thread& thread, Body body)
{
    try {
        thread = std::thread(std::move(body));
        return true;
    } catch (const std::system_error&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

template <class Item>
class InOrder {
public:
    using Work = std::function<void(Item&)>;
    // False ends the run: no item after it is written, or begun.
    using Write = std::function<bool(Item&)>;

    // Starts the writer and up to `workers` workers; where a thread cannot
    // begin, at a limit of processes or of memory, it goes on with fewer.
    // At most `in_flight` items are held at once.
    InOrder(std::size_t workers, std::size_t in_flight, Work work, Write write)
        : work_(std::move(work)), write_(std::move(write)), in_flight_(in_flight)
    {
        try {
            workers_.reserve(workers); // so that a thread begun is always kept
        } catch (const std::bad_alloc&) {
            return;
        }
        if (!start_thread(writer_, [this] { write_in_order(); }))
            return;
        while (workers_.size() < workers &&
               start_thread(workers_.emplace_back(), [this] { do_work(); }))
            continue;
        if (!workers_.empty() && !workers_.back().joinable())
            workers_.pop_back();
        if (workers_.empty())
            finish(); // a writer alone cannot run anything
    }

    ~InOrder() { finish(); }
    InOrder(const InOrder&) = delete;
    InOrder& operator=(const InOrder&) = delete;

    // How many workers began: 0 when the run needs to go on without.
    std::size_t workers() const { return workers_.size(); }

    // Hands on an item, waiting while as many as may be are in flight.
    // False once the writer has ended the run.
    bool add(Item item)
    {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [this] { return abandoned_ || slots_.size() < in_flight_; });
        if (abandoned_)
            return false;
        slots_.push_back({std::move(item)});
        work_to_do_.notify_one();
        return true;
    }

    // Waits until every item added is written, or the writer ended the
    // run, and every thread is over. Whether the writer went on to the end.
    bool finish()
    {
        {
            const std::lock_guard lock(mutex_);
            closed_ = true;
        }
        work_to_do_.notify_all();
        written_.notify_all();
        for (std::thread& thread : workers_)
            if (thread.joinable())
                thread.join();
        if (writer_.joinable())
            writer_.join();
        return !abandoned_;
    }

private:
    struct Slot {
        Item item;
        bool done = false;
    };

    void do_work()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            work_to_do_.wait(lock,
                             [this] { return abandoned_ || closed_ || untaken_ < slots_.size(); });
            if (abandoned_ || untaken_ == slots_.size())
                return;
            Slot& slot = slots_[untaken_++];
            lock.unlock();
            work_(slot.item);
            lock.lock();
            slot.done = true;
            written_.notify_one();
        }
    }

    void write_in_order()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            written_.wait(lock, [this] {
                return (!slots_.empty() && slots_.front().done) || (closed_ && slots_.empty());
            });
            if (slots_.empty())
                return;
            lock.unlock();
            const bool go_on = write_(slots_.front().item); // only this thread takes it off
            lock.lock();
            slots_.pop_front();
            --untaken_;
            if (!go_on) {
                abandoned_ = true;
                work_to_do_.notify_all();
                room_.notify_all();
                return;
            }
            room_.notify_one();
        }
    }

    Work work_;
    Write write_;
    const std::size_t in_flight_;
    std::mutex mutex_;
    std::condition_variable work_to_do_; // an item to take, or the end
    std::condition_variable written_;    // the first item done, or the end
    std::condition_variable room_;       // room for another item, or the end
    std::deque<Slot> slots_;             // in the order added, up to the next to write
    std::size_t untaken_ = 0;            // the first slot no worker took
    bool closed_ = false;                // no item is to come
    bool abandoned_ = false;             // the writer ended the run
    std::thread writer_;
    std::vector<std::thread> workers_;
};

} // namespace lagrange::machine
