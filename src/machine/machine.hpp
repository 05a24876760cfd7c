// The stack machine: runs each program as its lines arrive, once for every
// X side by side, and has its Layout write what each program gives (see
// layouts.hpp). A Domain gives the values and their arithmetic (see
// rational_domain.hpp, integer_domain.hpp, float_domain.hpp); the machine
// owns the language, the stacks and the faults.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/diagnostics.hpp"
#include "common/language.hpp"
#include "common/output.hpp"
#include "machine/decoder.hpp"
#include "machine/layouts.hpp"
#include "machine/lines.hpp"
#include "machine/messages.hpp"

namespace lagrange::machine {

template <class Domain, class Layout = ValuesLayout<Domain>>
class Machine {
public:
    using Value = typename Domain::Value;

    // xs holds the value of each X, and names its text as written, for
    // messages.
    Machine(Domain& domain, std::vector<Value> xs, std::vector<std::string_view> names, Output& out,
            Sink& err)
        : domain_(domain), xs_(std::move(xs)), names_(std::move(names)), out_(out), err_(err),
          width_(xs_.size()), x_faulted_(width_, false)
    {
        slots_.resize(width_);
    }

    // Runs every program of the input. Returns whether all of them ran
    // without a fault.
    bool run(LineReader& lines)
    {
        for (;;) {
            if (state_ == State::running)
                run_usual_lines(lines);
            // Any other line, or any line outside a running program.
            Decoded decoded{Decoded::Kind::instruction, {}};
            std::string_view text;
            if (const char* newline = decode_in_place(lines.cursor(), decoded.instruction)) {
                lines.consume_through(newline);
            } else if (auto line = lines.next_line(hold_whole())) {
                text = *line;
                decoded = decode_line(text);
            } else {
                break;
            }
            ++line_;
            take(decoded, text);
        }
        finish_input();
        return clean_;
    }

private:
    // Runs the lines that decode in place, the usual ones, for as long as
    // the program runs: up to its END, a fault, or a line left to the
    // general decoder.
    void run_usual_lines(LineReader& lines)
    {
        const char* p = lines.cursor();
        for (;;) {
            Instruction instruction;
            const char* newline = decode_in_place(p, instruction);
            if (newline == nullptr)
                break;
            p = newline + 1;
            ++line_;
            if (!step(instruction)) [[unlikely]]
                break;
        }
        lines.consume_through(p - 1);
    }

    // A line is held whole only where it may run: in a skipped program
    // none is, and elsewhere only one that may be an instruction.
    LineReader::HoldWhole hold_whole() const
    {
        if (state_ == State::skipping)
            return [](std::string_view) { return false; };
        return may_be_instruction;
    }

    enum class State {
        between, // before a program's first line
        running,
        skipping, // after a fault, up to the program's END
        ended,    // after END, before the empty line that closes the program
    };

    // Programs are separated by empty lines, and every program gets its own
    // line of output, even in a damaged stream: a fault skips the rest of
    // its program up to the next separator, and no further.
    void take(const Decoded& decoded, std::string_view text)
    {
        switch (state_) {
        case State::between:
            start_program();
            if (separates(decoded, text))
                end_faulty_program(decoded, text); // an empty program
            else
                execute_line(decoded, text);
            break;
        case State::running:
            if (separates(decoded, text))
                end_faulty_program(decoded, text); // its END is missing
            else
                execute_line(decoded, text);
            break;
        case State::skipping:
            if (separates(decoded, text))
                end_program();
            else if (is(decoded, Op::end))
                state_ = State::ended;
            break;
        case State::ended:
            if (decoded.kind == Decoded::Kind::empty) {
                end_program();
            } else if (separates(decoded, text)) {
                end_faulty_program(decoded, text);
            } else {
                // The line has to begin the next program: this one is over.
                fault(messages::no_empty_line(shown(decoded, text)));
                program_faulted_ = true;
                end_program();
                take(decoded, text);
            }
            break;
        }
    }

    // An empty line, or one that holds only the carriage return of a CRLF
    // stream, which is refused but still separates its programs.
    static bool separates(const Decoded& decoded, std::string_view text)
    {
        return decoded.kind == Decoded::Kind::empty || text == "\r";
    }

    void end_faulty_program(const Decoded& decoded, std::string_view text)
    {
        bad_line(decoded, text);
        end_program();
    }

    void end_program()
    {
        write_results();
        state_ = State::between;
    }

    static bool is(const Decoded& decoded, Op op)
    {
        return decoded.kind == Decoded::Kind::instruction && decoded.instruction.op == op;
    }

    // At the end of the input END closes its program without the empty
    // line, as a program written by hand in an editor ends.
    void finish_input()
    {
        if (state_ == State::between)
            return;
        if (state_ != State::ended) {
            fault(messages::kEndsInsideProgram);
            program_faulted_ = true;
        }
        write_results();
    }

    void start_program()
    {
        // What a program that faulted left on its stack is no longer used.
        for (std::size_t depth = 1; depth < depth_; ++depth)
            drop_level(depth);
        depth_ = 1;
        for (std::size_t k = 0; k < width_; ++k) {
            Domain::copy(slots_[k], xs_[k]);
            x_faulted_[k] = false;
        }
        program_faulted_ = false;
        state_ = State::running;
    }

    void execute_line(const Decoded& decoded, std::string_view text)
    {
        if (decoded.kind != Decoded::Kind::instruction)
            bad_line(decoded, text);
        else
            step(decoded.instruction);
    }

    // Runs one line, and shows it to a layout that traces; a layout that
    // does not costs nothing here.
    [[gnu::always_inline]] bool step(const Instruction& instruction)
    {
        const bool running = execute(instruction);
        if constexpr (Layout::kTraces)
            layout_.after_line(out_, line_, instruction, view());
        return running;
    }

    // Runs one instruction on every stack. False when the program stops
    // running: at its END, or at a fault that ends it.
    [[gnu::always_inline]] bool execute(const Instruction& instruction)
    {
        switch (instruction.op) {
        case Op::num:
            domain_.load(instruction.literal);
            grow();
            for (Value& v : std::span(level(depth_), width_))
                domain_.push_literal(v);
            ++depth_;
            return true;
        case Op::inv:
            if (!needs(Op::inv))
                return false;
            for (Value& v : std::span(level(depth_ - 1), width_))
                Domain::negate(v);
            return true;
        case Op::dup: {
            if (!needs(Op::dup))
                return false;
            grow();
            Value* top = level(depth_ - 1);
            for (std::size_t k = 0; k < width_; ++k)
                Domain::copy(top[width_ + k], top[k]);
            ++depth_;
            return true;
        }
        case Op::swp: {
            if (!needs(Op::swp))
                return false;
            Value* below = level(depth_ - 2);
            for (std::size_t k = 0; k < width_; ++k)
                Domain::swap(below[k], below[width_ + k]);
            return true;
        }
        case Op::pop:
            if (!needs(Op::pop))
                return false;
            --depth_;
            drop_level(depth_);
            return true;
        case Op::add:
            return binary(Op::add, [this](Value& a, Value& b) { domain_.add(a, b); });
        case Op::sub:
            return binary(Op::sub, [this](Value& a, Value& b) { domain_.subtract(a, b); });
        case Op::mul:
            return binary(Op::mul, [this](Value& a, Value& b) { domain_.multiply(a, b); });
        case Op::div:
            return divide();
        case Op::end:
            end();
            return false;
        }
        return false;
    }

    template <class Step>
    bool binary(Op op, Step step)
    {
        if (!needs(op))
            return false;
        Value* below = level(depth_ - 2);
        for (std::size_t k = 0; k < width_; ++k)
            step(below[k], below[width_ + k]);
        --depth_;
        drop_level(depth_);
        return true;
    }

    // A division by zero faults at that X alone; its stack goes on, with
    // the dividend kept, so that the others keep their shape.
    bool divide()
    {
        if (!needs(Op::div))
            return false;
        Value* below = level(depth_ - 2);
        for (std::size_t k = 0; k < width_; ++k)
            if (!domain_.divide(below[k], below[width_ + k]))
                divided_by_zero(k);
        --depth_;
        drop_level(depth_);
        return true;
    }

    [[gnu::cold, gnu::noinline]] void divided_by_zero(std::size_t k)
    {
        if (x_faulted_[k])
            return; // once per program and X
        x_faulted_[k] = true;
        fault(messages::division_by_zero(names_[k]), k);
    }

    [[gnu::noinline]] void end()
    {
        if (depth_ > 1) {
            fault(messages::end_leaves(depth_));
            program_faulted_ = true;
        }
        state_ = State::ended;
    }

    void write_results() { layout_.end_program(out_, view()); }

    MachineView<Value> view() const
    {
        return {slots_.data(), width_, depth_, xs_, names_, x_faulted_, program_faulted_};
    }

    // Whether the stack holds the values `op` takes.
    bool needs(Op op)
    {
        if (depth_ >= operands(op)) [[likely]]
            return true;
        underflow(op);
        return false;
    }

    [[gnu::cold, gnu::noinline]] void underflow(Op op)
    {
        fail(messages::underflow(mnemonic(op), operands(op), depth_));
    }

    [[gnu::cold, gnu::noinline]] void bad_line(const Decoded& decoded, std::string_view text)
    {
        if (text.ends_with('\r')) {
            fail(messages::kCarriageReturn);
            return;
        }
        switch (decoded.kind) {
        case Decoded::Kind::empty:
            fail(messages::kEmptyLine);
            break;
        case Decoded::Kind::malformed:
            fail(messages::malformed_number(shown(decoded, text)));
            break;
        default:
            fail(messages::unknown_instruction(shown(decoded, text)));
            break;
        }
    }

    // A fault of the whole program: the rest of it up to END is skipped.
    void fail(std::string_view message)
    {
        fault(message);
        program_faulted_ = true;
        state_ = State::skipping;
    }

    // A fault at X number x, or of the whole program.
    [[gnu::cold, gnu::noinline]] void fault(std::string_view message, std::size_t x = kEveryX)
    {
        clean_ = false;
        report(err_, messages::kToolName, messages::at_line(line_, message));
        if constexpr (Layout::kTraces)
            layout_.fault(out_, line_, message, x, view());
    }

    // A line decoded in place has no text at hand, and is an instruction.
    static std::string shown(const Decoded& decoded, std::string_view text)
    {
        return text.empty() && decoded.kind != Decoded::Kind::empty
                   ? std::string(mnemonic(decoded.instruction.op))
                   : describe_line(text);
    }

    // The values at `depth` are no longer used.
    void drop_level(std::size_t depth)
    {
        for (Value& v : std::span(level(depth), width_))
            Domain::drop(v);
    }

    // Makes room for one more value on every stack.
    void grow()
    {
        if (depth_ == levels_) [[unlikely]] {
            ++levels_;
            slots_.resize(levels_ * width_);
        }
    }

    // The entries at `depth` (0 at the bottom), one for each X: the stacks
    // are interleaved, so that a step takes all of them in one sweep.
    Value* level(std::size_t depth) { return slots_.data() + depth * width_; }

    Domain& domain_;
    const std::vector<Value> xs_;
    const std::vector<std::string_view> names_;
    Output& out_;
    Sink& err_;
    const std::size_t width_; // the number of X
    std::vector<Value> slots_;
    std::size_t levels_ = 1; // of slots_
    std::vector<bool> x_faulted_;
    std::size_t depth_ = 0;
    long line_ = 0;
    State state_ = State::between;
    bool program_faulted_ = false;
    bool clean_ = true;
    [[no_unique_address]] Layout layout_;
};

} // namespace lagrange::machine
