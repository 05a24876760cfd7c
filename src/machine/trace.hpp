// The trace: for each program, each X in turn, "X = x" as written, then one
// line for every line the program runs, "L TEXT | stack" (the stack bottom
// first), or "L error: MESSAGE" where a fault happens; after an X's own
// fault, its lines show "error" for the stack. Then the program's values
// line, as ValuesLayout writes it, and an empty line between programs.
//
// The machine runs every X side by side, and the first X's lines go out as
// they come. The program's lines are kept, and at its end it is run again
// for each further X alone, whose lines then go out as they come too: a
// trace holds its program, never its output.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/language.hpp"
#include "common/messages.hpp"
#include "common/output.hpp"
#include "common/stream.hpp"
#include "machine/decoder.hpp"
#include "machine/layouts.hpp"
#include "machine/lines.hpp"
#include "machine/machine.hpp"
#include "machine/out_of_line.hpp"

namespace lagrange::machine {

// The lines of the first X of a view, and of its first program only.
template <class Arithmetic>
class XTrace {
public:
    using View = MachineView<typename Arithmetic::Value>;
    static constexpr bool kTraces = true;

    template <class Any>
    void use(Any& /*domain*/) {}
    void read(long /*line*/, std::string_view /*text*/, bool /*cut_for_memory*/) {}

    // The line, numbered `line`, that memory ran out on the first time the
    // program ran: run again, it comes as what was read of it, and its
    // fault is the memory's all the same.
    void ran_out_at(long line) { ran_out_at_ = line; }

    // After the line numbered `line` ran `instruction` on every stack.
    void after_line(Output& out, long line, const Instruction& instruction, const View& view)
    {
        if (!open(out, view) || fault_line_ == line)
            return; // the fault's line stands for it
        out.begin_whole();
        put_number(out, line);
        out.put(" ");
        put_instruction(out, instruction);
        out.put(" |");
        put_stack(out, view);
        out.put("\n");
        out.end_whole();
    }

    // A fault at line `line`, at X number `x` or at every X.
    void fault(Output& out, long line, std::string_view message, std::size_t x, const View& view)
    {
        if ((x != kEveryX && x != 0) || !open(out, view))
            return;
        if (line == ran_out_at_)
            message = lagrange::messages::kOutOfMemory;
        fault_line_ = line;
        out.begin_whole();
        put_number(out, line);
        out.put(" ");
        out.put(kErrorMarker);
        out.put(": ");
        out.put(message);
        out.put("\n");
        out.end_whole();
    }

    // The X's lines are over; a traced program that follows is another's.
    void end_program(Output& out, const View& view)
    {
        open(out, view);
        state_ = State::done;
    }

    // Ready for the next program's lines.
    void reset()
    {
        state_ = State::closed;
        fault_line_ = 0;
    }

private:
    enum class State { closed, open, done };

    // Starts the X's lines with its header, once; false once they are over.
    bool open(Output& out, const View& view)
    {
        if (state_ == State::closed) {
            out.begin_whole();
            out.put("X = ");
            out.put(view.names[0]);
            out.put("\n");
            out.end_whole();
            state_ = State::open;
        }
        return state_ == State::open;
    }

    // The stack, bottom first, each value after a space; or the error
    // marker once a fault at that X has left its values no meaning.
    void put_stack(Output& out, const View& view) const
    {
        if (fault_line_ != 0) {
            out.put(" ");
            out.put(kErrorMarker);
            return;
        }
        for (std::size_t level = 0; level < view.depth; ++level) {
            out.put(" ");
            Arithmetic::print(out, view.at(level, 0));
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

    State state_ = State::closed;
    long fault_line_ = 0; // of the X's first fault, 0 for none
    long ran_out_at_ = 0; // see ran_out_at()
};

// The bytes of a string, as a source.
class TextSource final : public Source {
public:
    explicit TextSource(std::string_view text) : text_(text) {}
    std::size_t read(std::span<char> into) override
    {
        const std::size_t size = std::min(into.size(), text_.size());
        text_.copy(into.data(), size);
        text_.remove_prefix(size);
        return size;
    }

private:
    std::string_view text_;
};

// Takes every byte and keeps none: a run again reports nothing the first
// run has not.
class Discard final : public Sink {
public:
    void write(std::string_view /*bytes*/) override {}
};

template <class Arithmetic>
class TraceLayout {
public:
    using Value = typename Arithmetic::Value;
    using View = MachineView<Value>;
    static constexpr bool kTraces = true;

    // The domain each further X runs in.
    template <class Running>
    void use(Running& domain)
    {
        if constexpr (std::is_same_v<Running, Arithmetic>)
            domain_ = &domain;
        else
            domain_ = &domain.inner();
    }

    // Each line of the program as read, numbered `line`; one that memory
    // ran out on comes as what was read of it.
    void read(long line, std::string_view text, bool cut_for_memory)
    {
        if (program_.empty())
            first_line_ = line;
        program_ += text;
        program_ += '\n';
        if (cut_for_memory)
            ran_out_at_ = line;
    }

    void after_line(Output& out, long line, const Instruction& instruction, const View& view)
    {
        begin(out);
        first_.after_line(out, line, instruction, view);
    }

    void fault(Output& out, long line, std::string_view message, std::size_t x, const View& view)
    {
        begin(out);
        first_.fault(out, line, message, x, view);
    }

    void end_program(Output& out, const View& view)
    {
        begin(out);
        first_.end_program(out, view);
        for (std::size_t k = 1; k < view.width; ++k)
            run_again(out, view, k);
        ValuesLayout<Arithmetic>().end_program(out, view);
        program_.clear();
        ran_out_at_ = 0;
        first_.reset();
        begun_ = false;
    }

private:
    // The empty line between one program's trace and the next.
    void begin(Output& out)
    {
        if (begun_)
            return;
        if (std::exchange(written_, true))
            out.put("\n");
        begun_ = true;
    }

    // The program's lines at X number k alone.
    void run_again(Output& out, const View& view, std::size_t k)
    {
        std::vector<Value> x(1);
        Arithmetic::copy(x[0], view.xs[k]);
        TextSource source(program_);
        LineReader lines(source, [] {});
        Discard reported;
        Machine<Arithmetic, XTrace<Arithmetic>> machine(*domain_, std::move(x), {view.names[k]}, out,
                                                        reported, kNeverHalt, first_line_);
        machine.layout().ran_out_at(ran_out_at_);
        machine.run(lines);
    }

    Arithmetic* domain_ = nullptr;
    XTrace<Arithmetic> first_;
    std::string program_;  // its lines as read, each with its line feed
    long first_line_ = 1;  // the number of the program's first line
    long ran_out_at_ = 0;  // the line memory ran out on, 0 for none
    bool begun_ = false;   // the program's trace has begun
    bool written_ = false; // a program before this one
};

} // namespace lagrange::machine
