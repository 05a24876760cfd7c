// What lagrange-run writes for its programs, as the machine hands it each
// program's end and, to a layout that traces, each line it runs and each
// fault: the values line (the usual output), a table of X and value rows
// to plot, or a trace of the stack after every line.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/language.hpp"
#include "common/output.hpp"
#include "common/stream.hpp"
#include "machine/decoder.hpp"

namespace lagrange::machine {

// What a program's output shows where it has no value to show.
inline constexpr std::string_view kErrorMarker = "error";  // a fault
inline constexpr std::string_view kNoValueMarker = "none"; // an empty stack at END

// The machine as a layout sees it: one stack per X, interleaved, so that
// entry `level` (0 at the bottom) of stack k is slots[level * width + k].
template <class Value>
struct MachineView {
    const Value* slots;
    std::size_t width; // the number of X
    std::size_t depth; // of every stack
    std::span<const Value> xs;
    std::span<const std::string_view> names; // each X as written
    const std::vector<bool>& x_faulted;      // a fault at that X alone
    bool program_faulted;                    // a fault of the whole program

    const Value& at(std::size_t level, std::size_t k) const { return slots[level * width + k]; }
    bool failed(std::size_t k) const { return program_faulted || x_faulted[k]; }
};

// Fault hooks take the X a fault is at, or this for a fault of the whole
// program.
inline constexpr std::size_t kEveryX = static_cast<std::size_t>(-1);

// The value a program leaves at X number k, or the marker in its place.
template <class Domain>
void put_value(Output& out, const MachineView<typename Domain::Value>& view, std::size_t k)
{
    if (view.failed(k))
        out.put(kErrorMarker);
    else if (view.depth == 0)
        out.put(kNoValueMarker);
    else
        Domain::print(out, view.at(0, k));
}

// One line per program: the value at each X, separated by spaces. It goes
// out whole: if memory runs out while it is written, none of it does.
template <class Domain>
class ValuesLayout {
public:
    static constexpr bool kTraces = false;

    void end_program(Output& out, const MachineView<typename Domain::Value>& view)
    {
        out.begin_whole();
        put_values(out, view);
        out.end_whole();
    }

    static void put_values(Output& out, const MachineView<typename Domain::Value>& view)
    {
        for (std::size_t k = 0; k < view.width; ++k) {
            if (k > 0)
                out.put(" ");
            put_value<Domain>(out, view, k);
        }
        out.put("\n");
    }
};

// One "X value" row per X, X as the domain holds it, and an empty line
// between programs: the form in which plotting tools read separate data
// sets. Each program's rows go out whole.
template <class Domain>
class TableLayout {
public:
    static constexpr bool kTraces = false;

    void end_program(Output& out, const MachineView<typename Domain::Value>& view)
    {
        out.begin_whole();
        if (std::exchange(written_, true))
            out.put("\n");
        for (std::size_t k = 0; k < view.width; ++k) {
            Domain::print(out, view.xs[k]);
            out.put(" ");
            put_value<Domain>(out, view, k);
            out.put("\n");
        }
        out.end_whole();
    }

private:
    bool written_ = false; // a table before this one
};

// Appends what an Output hands on to a string.
class StringTarget final : public Sink {
public:
    void write(std::string_view bytes) override { to->append(bytes); }
    std::string* to = nullptr;
};

// For each program, each X in turn: "X = x" as written, then one line for
// every line the program runs, "L TEXT | stack" (the stack bottom first),
// or "L error: MESSAGE" where a fault happens; after an X's own fault, its
// lines show "error" for the stack. Then the program's values line, as
// ValuesLayout writes it, and an empty line between programs.
// The first X's lines go out as they come; those of the others are held
// until the program ends.
template <class Domain>
class TraceLayout {
public:
    using View = MachineView<typename Domain::Value>;
    static constexpr bool kTraces = true;

    // After the line numbered `line` ran `instruction` on every stack.
    void after_line(Output& out, long line, const Instruction& instruction, const View& view)
    {
        open(out, view);
        for (std::size_t k = 0; k < view.width; ++k) {
            if (fault_line_[k] == line)
                continue; // the fault's line stands for it
            Output& to = target(out, k);
            put_number(to, line);
            to.put(" ");
            put_instruction(to, instruction);
            to.put(" |");
            put_stack(to, k, view);
            to.put("\n");
            done_with(k);
        }
    }

    // A fault at line `line`, at X number `x` or at every X.
    void fault(Output& out, long line, std::string_view message, std::size_t x, const View& view)
    {
        open(out, view);
        for (std::size_t k = 0; k < view.width; ++k) {
            if (x != kEveryX && x != k)
                continue;
            fault_line_[k] = line;
            Output& to = target(out, k);
            put_number(to, line);
            to.put(" ");
            to.put(kErrorMarker);
            to.put(": ");
            to.put(message);
            to.put("\n");
            done_with(k);
        }
    }

    void end_program(Output& out, const View& view)
    {
        open(out, view);
        for (std::string& block : held_) {
            for (std::size_t at = 0; at < block.size(); at += kBlockSize)
                out.put(std::string_view(block).substr(at, kBlockSize));
            block.clear();
        }
        ValuesLayout<Domain>().end_program(out, view);
        open_ = false;
    }

private:
    // Starts the program's trace, once: the empty line after the one
    // before, and the X of every block.
    void open(Output& out, const View& view)
    {
        if (open_)
            return;
        if (std::exchange(written_, true))
            out.put("\n");
        held_.resize(view.width - 1);
        fault_line_.assign(view.width, 0);
        for (std::size_t k = 0; k < view.width; ++k) {
            Output& to = target(out, k);
            to.put("X = ");
            to.put(view.names[k]);
            to.put("\n");
            done_with(k);
        }
        open_ = true;
    }

    // Where the lines of X number k go: the output for the first X, that
    // X's held block for the others.
    Output& target(Output& out, std::size_t k)
    {
        if (k == 0)
            return out;
        held_target_.to = &held_[k - 1];
        return held_out_;
    }

    void done_with(std::size_t k)
    {
        if (k > 0)
            held_out_.flush();
    }

    // The stack of X number k, bottom first, each value after a space; or
    // the error marker once a fault at that X has left its values no
    // meaning.
    void put_stack(Output& to, std::size_t k, const View& view) const
    {
        if (fault_line_[k] != 0) {
            to.put(" ");
            to.put(kErrorMarker);
            return;
        }
        for (std::size_t level = 0; level < view.depth; ++level) {
            to.put(" ");
            Domain::print(to, view.at(level, k));
        }
    }

    static void put_number(Output& out, long number) { out.put(std::to_string(number)); }

    // The instruction's line as written, which for an instruction the
    // machine runs is the only way to write it.
    static void put_instruction(Output& out, const Instruction& instruction)
    {
        out.put(mnemonic(instruction.op));
        if (instruction.op != Op::num)
            return;
        out.put(instruction.literal.negative ? " -" : " ");
        out.put(instruction.literal.digits());
    }

    std::vector<std::string> held_;      // the lines of every X but the first
    std::vector<long> fault_line_;       // of each X's first fault, 0 for none
    StringTarget held_target_;           // the block held_out_ writes to
    Output held_out_{held_target_, 256}; // formats a held line
    bool open_ = false;                  // the program's trace has begun
    bool written_ = false;               // a program before this one
};

} // namespace lagrange::machine
