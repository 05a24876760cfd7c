// A program kept as it was read, then run at each X alone, for a layout
// that shows every line each X runs (the trace). The program's lines are
// kept with the faults that every X meets, found as it was read, in the
// order they came; then one machine of a single stack runs the kept lines
// at each X in turn, the first as the others, and the layout is handed each
// line that ran, each fault, and one result per X.
#pragma once

#include <cstddef>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/messages.hpp"
#include "common/output.hpp"
#include "common/stream.hpp"
#include "machine/decoder.hpp"
#include "machine/domain.hpp"
#include "machine/faults.hpp"
#include "machine/layouts.hpp"
#include "machine/machine.hpp"

namespace lagrange::machine {

// A program's lines that ran cleanly as it was read, and the faults of the
// whole program, each after the lines that came before it.
class KeptProgram {
public:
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

    // Keeps a line; nothing, if memory runs out.
    void keep(std::string_view line)
    {
        text_.reserve(text_.size() + line.size() + 1);
        text_.append(line).push_back('\n');
        ++lines_;
    }

    void fault(const Fault& fault) { faults_.push_back({lines_, fault}); }

    bool faulted() const { return !faults_.empty(); }
    long first_line() const { return first_line_; }

    // Calls line(number, text) for each line kept and fault(f) for each
    // fault, in the order they came. The lines kept follow each other from
    // the first.
    template <class Line, class FaultSeen>
    void replay(Line line, FaultSeen fault) const
    {
        auto next_fault = faults_.begin();
        std::size_t at = 0;
        for (std::size_t kept = 0; kept <= lines_; ++kept) {
            for (; next_fault != faults_.end() && next_fault->after == kept; ++next_fault)
                fault(next_fault->fault);
            if (kept == lines_)
                break;
            const std::size_t end = text_.find('\n', at);
            line(first_line_ + static_cast<long>(kept),
                 std::string_view(text_).substr(at, end - at));
            at = end + 1;
        }
    }

private:
    struct KeptFault {
        std::size_t after; // the number of lines kept before it
        Fault fault;
    };

    long first_line_ = 1;
    std::size_t lines_ = 0;
    std::string text_; // the lines, each with its line feed
    std::vector<KeptFault> faults_;
};

// Writes what `put` puts as one piece, whole.
template <class Put>
void put_whole(Output& out, Put put)
{
    out.begin_whole();
    put();
    out.end_whole();
}

// Runs a kept program at each X alone and hands the layout what ran.
template <Domain Arithmetic, Layout L>
class Replay {
public:
    using Value = typename Arithmetic::Value;

    Replay(Arithmetic& domain, std::span<const Value> xs, std::span<const std::string_view> names)
        : xs_(xs), names_(names), machine_(domain, 1), values_(xs.size()), results_(xs.size())
    {
    }

    KeptProgram& program() { return program_; }

    // Runs the program at every X, reporting each X's own faults to `log`
    // as they happen (the program's were reported as it was read), and
    // gives each X's result.
    std::span<const Result<Value>> run(Output& out, L& layout, FaultLog& log)
    {
        for (std::size_t k = 0; k < xs_.size(); ++k)
            results_[k] = run_at(k, out, layout, log);
        return results_;
    }

    // Memory ran out at the program's end: what the last run kept goes back.
    void release() { machine_.release(); }

private:
    // X number k alone. Memory that runs out costs that X its value, and
    // the rest of its lines.
    Result<Value> run_at(std::size_t k, Output& out, L& layout, FaultLog& log)
    {
        long at = program_.first_line(); // the line being run
        try {
            put_whole(out, [&] { layout.put_x(out, k); });
            machine_.start(xs_.subspan(k, 1), names_.subspan(k, 1));
            program_.replay(
                [&](long line, std::string_view text) {
                    at = line;
                    run_line(k, line, text, out, layout, log);
                },
                [&](const Fault& fault) { put_whole(out, [&] { layout.put_fault(out, fault); }); });
            return result(k);
        } catch (const std::bad_alloc&) {
            out.drop_whole(); // what the line that ran out began to show
            machine_.release();
            const Fault fault{at, k, std::string(lagrange::messages::kOutOfMemory)};
            log.report(fault);
            put_whole(out, [&] { layout.put_fault(out, fault); });
            return {Result<Value>::Kind::error};
        }
    }

    // A line at X number k: its fault, or the stack it left.
    void run_line(std::size_t k, long line, std::string_view text, Output& out, L& layout,
                  FaultLog& log)
    {
        bool faulted = false;
        machine_.execute(decode_line(text).instruction, text, line);
        machine_.hand_faults([&](Fault& fault) {
            faulted = true;
            fault.x = k; // its machine knows the X as its only one
            log.report(fault);
            put_whole(out, [&] { layout.put_fault(out, fault); });
        });
        if (faulted)
            return; // the fault stands for its line
        put_whole(out, [&] {
            layout.put_step(out, {line, text, machine_.lone_stack(), machine_.failed(0)});
        });
    }

    // What X number k left, taken from its machine without a copy, so that
    // taking it cannot run out of memory.
    Result<Value> result(std::size_t k)
    {
        using Kind = typename Result<Value>::Kind;
        if (program_.faulted() || machine_.failed(0))
            return {Kind::error};
        if (machine_.depth() == 0)
            return {Kind::none};
        machine_.hand_over(values_[k]);
        return {Kind::value, &values_[k]};
    }

    std::span<const Value> xs_;
    std::span<const std::string_view> names_;
    Machine<Arithmetic> machine_; // of one stack
    KeptProgram program_;
    std::vector<Value> values_; // each X's value at the program's end
    std::vector<Result<Value>> results_;
};

} // namespace lagrange::machine
