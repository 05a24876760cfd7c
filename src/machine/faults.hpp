// The faults of a run, as data: where each happened and what it says. The
// machine records them; the driver reports each once, to standard error,
// and hands it to a layout that shows faults in its output.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostics.hpp"
#include "common/stream.hpp"
#include "machine/messages.hpp"

namespace lagrange::machine {

// What a fault is at: X number k, or this for the whole program.
inline constexpr std::size_t kEveryX = static_cast<std::size_t>(-1);

struct Fault {
    long line;
    std::size_t x; // the X's number among those given, or kEveryX
    std::string message;
};

// Standard error, and whether anything was reported there.
class FaultLog {
public:
    explicit FaultLog(Sink& err) : err_(&err) {}
    // A log that keeps its faults as data, to be joined with those of
    // other threads that ran the same program at other X.
    explicit FaultLog(std::vector<Fault>& kept) : kept_(&kept) {}

    [[gnu::cold, gnu::noinline]] void report(const Fault& fault)
    {
        clean_ = false;
        if (kept_ != nullptr)
            kept_->push_back(fault);
        else
            lagrange::report(*err_, messages::kToolName,
                             messages::at_line(fault.line, fault.message));
    }

    // Whether nothing was reported.
    bool clean() const { return clean_; }

private:
    Sink* err_ = nullptr;
    std::vector<Fault>* kept_ = nullptr;
    bool clean_ = true;
};

} // namespace lagrange::machine
