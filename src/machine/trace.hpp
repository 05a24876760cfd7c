// The trace: for each program, each X in turn, "X = x" as written, then one
// line for every line the program runs, "L TEXT | stack" (the stack bottom
// first), or "L error: MESSAGE" where a fault happens; after a fault at the
// X, its lines show "error" for the stack. Then the program's values line,
// as the values layout writes it, and an empty line between programs.
//
// A layout that shows what each X ran: the driver runs every X alone, the
// first as the others (machine/replay.hpp), and hands it here.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "common/output.hpp"
#include "machine/faults.hpp"
#include "machine/layouts.hpp"

namespace lagrange::machine {

template <class Arithmetic>
class Trace {
public:
    using Value = typename Arithmetic::Value;
    static constexpr bool kShowsRuns = true;

    Trace(std::span<const Value> /*xs*/, std::span<const std::string_view> names) : names_(names) {}

    // X number k's run begins: its header, after an empty line if a
    // program came before.
    void put_x(Output& out, std::size_t k) const
    {
        if (k == 0 && written_)
            out.put("\n");
        out.put("X = ");
        out.put(names_[k]);
        out.put("\n");
    }

    void put_step(Output& out, const Step<Value>& step) const
    {
        put_line_number(out, step.line);
        out.put(step.text);
        out.put(" |");
        if (step.faulted) {
            out.put(" ");
            out.put(kErrorMarker);
        } else {
            for (const Value& v : step.stack) {
                out.put(" ");
                Arithmetic::print(out, v);
            }
        }
        out.put("\n");
    }

    void put_fault(Output& out, const Fault& fault) const
    {
        put_line_number(out, fault.line);
        out.put(kErrorMarker);
        out.put(": ");
        out.put(fault.message);
        out.put("\n");
    }

    // The values line: what each X's trace shows it leaves.
    void put_end(Output& out, std::span<const Result<Value>> results) const
    {
        put_values_line<Arithmetic>(out, results);
    }

    void wrote() { written_ = true; }

private:
    static void put_line_number(Output& out, long line)
    {
        out.put(std::to_string(line));
        out.put(" ");
    }

    std::span<const std::string_view> names_;
    bool written_ = false; // a program before this one
};

} // namespace lagrange::machine
