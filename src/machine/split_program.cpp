#include "machine/split_program.hpp"

#include <tuple>

namespace lagrange::machine {

Crew::Crew(std::size_t wanted, std::function<void(std::size_t)> body) : body_(std::move(body))
{
    try {
        threads_.reserve(wanted - 1); // so that a thread begun is always kept
    } catch (const std::bad_alloc&) {
        return;
    }
    for (std::size_t number = 1; number < wanted; ++number) {
        if (!start_thread(threads_.emplace_back(), [this, number] { wait_then_run(number); })) {
            threads_.pop_back();
            return;
        }
    }
}

Crew::~Crew()
{
    open(0);
    for (std::thread& thread : threads_)
        thread.join();
}

void Crew::open(std::size_t working)
{
    {
        const std::lock_guard lock(mutex_);
        if (!working_)
            working_ = working;
    }
    opened_.notify_all();
}

void Crew::wait_then_run(std::size_t number)
{
    {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return working_.has_value(); });
        if (number >= *working_)
            return;
    }
    body_(number);
}

std::vector<Fault> joined_faults(std::span<const std::vector<Fault>* const> met)
{
    std::vector<Fault> joined;
    const std::vector<Fault>& first = *met.front();
    for (std::size_t g = 0; g < met.size(); ++g)
        for (const Fault& fault : *met[g]) {
            if (fault.x != kEveryX)
                joined.push_back({fault.line, fault.x * met.size() + g, fault.message});
            else if (g == 0 || std::none_of(first.begin(), first.end(), [&](const Fault& f) {
                         return f.x == kEveryX && f.line == fault.line &&
                                f.message == fault.message;
                     }))
                joined.push_back(fault); // met by every group, but for memory running out
        }
    // One thread meets each X's fault of a line in X order, and the
    // program's after them only where memory ran out in that line.
    std::stable_sort(joined.begin(), joined.end(), [](const Fault& a, const Fault& b) {
        return std::tuple(a.line, a.x == kEveryX, a.x) < std::tuple(b.line, b.x == kEveryX, b.x);
    });
    // After the program's first fault, one thread runs none of it.
    const auto program = std::find_if(joined.begin(), joined.end(),
                                      [](const Fault& fault) { return fault.x == kEveryX; });
    if (program != joined.end()) {
        const long line = program->line;
        std::erase_if(
            joined, [line](const Fault& fault) { return fault.x != kEveryX && fault.line > line; });
    }
    return joined;
}

} // namespace lagrange::machine
