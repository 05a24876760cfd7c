// Where the faults of a run go: each to standard error with its line, and
// to the layout that shows faults in its output, if one listens.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/diagnostics.hpp"
#include "common/stream.hpp"
#include "machine/messages.hpp"

namespace lagrange::machine {

// What a fault is at: X number k, or this for the whole program.
inline constexpr std::size_t kEveryX = static_cast<std::size_t>(-1);

class FaultLog {
public:
    // Shows each fault in the output as it is reported.
    class Listener {
    public:
        virtual void fault(long line, std::string_view message, std::size_t x) = 0;

    protected:
        ~Listener() = default;
    };

    explicit FaultLog(Sink& err) : err_(err) {}

    void listen(Listener* listener) { listener_ = listener; }

    [[gnu::cold, gnu::noinline]] void report(long line, std::string_view message, std::size_t x)
    {
        clean_ = false;
        lagrange::report(err_, messages::kToolName, messages::at_line(line, message));
        if (listener_ != nullptr)
            listener_->fault(line, message, x);
    }

    // Whether nothing was reported.
    bool clean() const { return clean_; }

private:
    Sink& err_;
    Listener* listener_ = nullptr;
    bool clean_ = true;
};

} // namespace lagrange::machine
