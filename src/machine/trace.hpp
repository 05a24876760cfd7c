// The trace: for each program, each X in turn, "X = x" as written, then one
// line for every line the program runs, "L TEXT | stack" (the stack bottom
// first), or "L error: MESSAGE" where a fault happens; after an X's own
// fault, its lines show "error" for the stack. Then the program's values
// line, as the values layout writes it, and an empty line between programs.
//
// The first X runs alone as the program is read, its lines going out as
// they run, while the program's lines are kept, with the faults of the
// whole program among them. At the program's end each further X runs
// alone on the kept lines: its own faults are reported as they happen, and
// the program's are shown where they happened, without being reported
// again. So a trace holds its program, never its output, and every value
// of the values line is the one its X's trace shows.
#pragma once

#include <cstddef>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/messages.hpp"
#include "common/output.hpp"
#include "machine/decoder.hpp"
#include "machine/faults.hpp"
#include "machine/layouts.hpp"
#include "machine/machine.hpp"

namespace lagrange::machine {

// A program's lines as the first X ran them, and the faults of the whole
// program, each after the lines that ran before it. The lines run one after
// another, from the first.
class KeptProgram {
public:
    struct Fault {
        std::size_t after; // the number of lines kept before it
        long line;
        std::string message;
    };

    void start(long first_line)
    {
        first_line_ = first_line;
        lines_ = 0;
        faults_.clear();
        // A long program's memory goes back when the next one starts.
        if (text_.capacity() > kBlockSize)
            std::string().swap(text_);
        text_.clear();
    }

    long first_line() const { return first_line_; }

    // Keeps a line; nothing, if memory runs out.
    void keep(std::string_view line)
    {
        const std::size_t size = text_.size();
        try {
            text_.append(line).push_back('\n');
        } catch (const std::bad_alloc&) {
            text_.resize(size);
            throw;
        }
        last_start_ = size;
        ++lines_;
    }

    // The last line kept is not to be run again: it did not run whole.
    void forget_last()
    {
        text_.resize(last_start_);
        --lines_;
    }

    void fault(long line, std::string_view message)
    {
        faults_.push_back({lines_, line, std::string(message)});
    }

    // Calls line(number, text) for each line kept and fault(f) for each
    // fault, in the order they came.
    template <class Line, class FaultSeen>
    void replay(Line line, FaultSeen fault) const
    {
        auto next_fault = faults_.begin();
        std::size_t at = 0;
        for (std::size_t kept = 0; kept < lines_; ++kept) {
            for (; next_fault != faults_.end() && next_fault->after == kept; ++next_fault)
                fault(*next_fault);
            const std::size_t end = text_.find('\n', at);
            line(first_line_ + static_cast<long>(kept),
                 std::string_view(text_).substr(at, end - at));
            at = end + 1;
        }
        for (; next_fault != faults_.end(); ++next_fault)
            fault(*next_fault);
    }

private:
    long first_line_ = 1;
    std::size_t lines_ = 0;
    std::string text_;           // the lines, each with its line feed
    std::size_t last_start_ = 0; // of the last line in text_
    std::vector<Fault> faults_;
};

// The trace, as an Ending of the framing (machine/layouts.hpp) whose
// machine runs the first X, and as the listener that shows each fault.
// Running is the domain the machines run in.
template <class Running>
class Trace final : public FaultLog::Listener {
public:
    using Value = typename Running::Value;
    static constexpr bool kSeesLines = true;

    // Traces at each of `xs`, named `names`, in `domain`; faults go to
    // `faults`, which this listens to.
    Trace(Running& domain, std::span<const Value> xs, std::span<const std::string_view> names,
          Output& out, FaultLog& faults)
        : xs_(xs), names_(names), out_(out), faults_(faults), further_(domain, 1, faults),
          results_(xs.size()), failed_(xs.size())
    {
        faults.listen(this);
    }
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;
    ~Trace() { faults_.listen(nullptr); }

    static std::size_t width(std::size_t /*xs*/) { return 1; }

    // The program's first line is `line`: the first X's lines begin.
    void started(long line)
    {
        kept_.start(line);
        put_whole([&] {
            if (written_)
                out_.put("\n");
            put_header(0);
        });
        written_ = true;
        begin_block(false);
    }

    // The line numbered `line`, `text`, ran at the first X. If memory runs
    // out while it is shown, it is not kept: its fault stands for it at
    // every X.
    void ran(long line, std::string_view text, const MachineView<Value>& view)
    {
        kept_.keep(text);
        try {
            put_line(line, text, view);
        } catch (const std::bad_alloc&) {
            kept_.forget_last();
            throw;
        }
    }

    // The faults of the whole program are kept with it as the first X
    // meets them.
    void fault(long line, std::string_view message, std::size_t x) override
    {
        if (!replaying_ && x == kEveryX)
            kept_.fault(line, message);
        put_fault(line, message);
    }

    // The first X's lines are over: each further X runs alone.
    void closing(Machine<Running>& first)
    {
        depth_ = first.view().depth;
        take_result(0, first);
        for (std::size_t k = 1; k < xs_.size(); ++k)
            run_further(k);
    }

    // The values line: what each X's trace shows it leaves.
    void put(Output& out, const MachineView<Value>& first) const
    {
        const MachineView<Value> all{results_.data(), xs_.size(),           depth_, xs_, names_,
                                     failed_,         first.program_faulted};
        put_values_line<Running>(out, all);
    }

    void wrote() {}

private:
    void begin_block(bool replaying)
    {
        replaying_ = replaying;
        fault_line_ = 0;
    }

    // Writes what `put` puts as one piece, whole.
    template <class Put>
    void put_whole(Put put)
    {
        out_.begin_whole();
        put();
        out_.end_whole();
    }

    void put_header(std::size_t k)
    {
        out_.put("X = ");
        out_.put(names_[k]);
        out_.put("\n");
    }

    void put_line(long line, std::string_view text, const MachineView<Value>& view)
    {
        if (line == fault_line_)
            return; // the fault's line stands for it
        put_whole([&] {
            out_.put(std::to_string(line));
            out_.put(" ");
            out_.put(text);
            out_.put(" |");
            put_stack(view);
            out_.put("\n");
        });
    }

    // The stack, bottom first, each value after a space; or the error
    // marker once a fault at the X has left its values no meaning.
    void put_stack(const MachineView<Value>& view)
    {
        if (fault_line_ != 0) {
            out_.put(" ");
            out_.put(kErrorMarker);
            return;
        }
        for (std::size_t level = 0; level < view.depth; ++level) {
            out_.put(" ");
            Running::print(out_, view.at(level, 0));
        }
    }

    void put_fault(long line, std::string_view message)
    {
        put_whole([&] {
            out_.put(std::to_string(line));
            out_.put(" ");
            out_.put(kErrorMarker);
            out_.put(": ");
            out_.put(message);
            out_.put("\n");
        });
        if (fault_line_ == 0)
            fault_line_ = line;
    }

    // The kept lines at X number k alone. Memory that runs out costs that
    // X its value, and the rest of its lines.
    void run_further(std::size_t k)
    {
        begin_block(true);
        long shown_fault = 0;
        long at = kept_.first_line(); // the line being run
        try {
            put_whole([&] { put_header(k); });
            further_.start(xs_.subspan(k, 1), names_.subspan(k, 1));
            kept_.replay(
                [&](long line, std::string_view text) {
                    at = line;
                    if (line == shown_fault)
                        return; // the program's fault stands for it
                    further_.execute(decode_line(text).instruction, text, line);
                    put_line(line, text, further_.view());
                },
                [&](const KeptProgram::Fault& fault) {
                    shown_fault = fault.line;
                    put_fault(fault.line, fault.message);
                });
            take_result(k, further_);
        } catch (const std::bad_alloc&) {
            out_.drop_whole(); // what the line that ran out began to show
            further_.release();
            failed_[k] = true;
            faults_.report(at, lagrange::messages::kOutOfMemory, k);
        }
    }

    // What X number k left, taken from its machine without a copy, so
    // that taking it cannot run out of memory.
    void take_result(std::size_t k, Machine<Running>& machine)
    {
        failed_[k] = machine.view().failed(0);
        machine.hand_over(results_[k]);
    }

    std::span<const Value> xs_;
    std::span<const std::string_view> names_;
    Output& out_;
    FaultLog& faults_;
    Machine<Running> further_; // runs each further X
    KeptProgram kept_;
    std::vector<Value> results_; // each X's value at the program's end
    std::vector<bool> failed_;   // and whether it faulted there
    std::size_t depth_ = 0;      // of the stacks at the program's end
    bool replaying_ = false;     // a further X runs
    long fault_line_ = 0;        // of the block's first fault, 0 for none
    bool written_ = false;       // a program before this one
};

} // namespace lagrange::machine
