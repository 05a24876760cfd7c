// The stack machine: runs each program as its lines arrive, once for every
// X side by side, and writes one line per program with the value at each X.
// A Domain gives the values and their arithmetic (see rational.hpp,
// integer.hpp, float.hpp); the machine owns the language, the stacks and
// the faults.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "diagnostics.hpp"
#include "instruction.hpp"
#include "lines.hpp"
#include "output.hpp"

namespace lagrange {

// What a program's line shows where it has no value to show.
inline constexpr std::string_view kErrorMarker = "error"; // a fault
inline constexpr std::string_view kNoValueMarker = "none"; // an empty stack at END

template <class Domain>
class Machine {
public:
    using Value = typename Domain::Value;

    // xs holds the value of each X, and names its text as written, for
    // messages.
    Machine(Domain& domain, std::vector<Value> xs, std::vector<std::string_view> names,
            Output& out, Sink& err)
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
            Instruction instruction;
            std::string_view text;
            if (const char* newline = decode_in_place(lines.cursor(), instruction)) {
                lines.consume_through(newline);
            } else if (auto line = lines.next_line()) {
                text = *line;
                instruction = decode_line(text);
            } else {
                break;
            }
            ++line_;
            take(instruction, text);
        }
        finish_input();
        return clean_;
    }

private:
    enum class State {
        between, // before a program's first line
        running,
        skipping, // after a fault, up to the program's END
        ended,    // after END, before the empty line that closes the program
    };

    void take(const Instruction& instruction, std::string_view text)
    {
        switch (state_) {
        case State::between:
            start_program();
            execute(instruction, text);
            break;
        case State::running: execute(instruction, text); break;
        case State::skipping:
            if (instruction.op == Op::end)
                state_ = State::ended;
            break;
        case State::ended:
            if (instruction.op == Op::empty) {
                write_results();
                state_ = State::between;
            } else {
                // The line has to begin the next program: this one is over.
                fault("expected an empty line after END, found " + shown(instruction, text));
                write_results();
                state_ = State::between;
                take(instruction, text);
            }
            break;
        }
    }

    void finish_input()
    {
        if (state_ == State::between)
            return;
        fault(state_ == State::ended ? "the input ends without the empty line after END"
                                     : "the input ends inside a program");
        write_results();
    }

    void start_program()
    {
        depth_ = 1;
        for (std::size_t k = 0; k < width_; ++k) {
            Domain::copy(slots_[k], xs_[k]);
            x_faulted_[k] = false;
        }
        program_faulted_ = false;
        state_ = State::running;
    }

    void execute(const Instruction& instruction, std::string_view text)
    {
        switch (instruction.op) {
        case Op::num:
            domain_.load(instruction.literal);
            grow();
            for (std::size_t k = 0; k < width_; ++k)
                domain_.push_literal(top(k, 1));
            ++depth_;
            break;
        case Op::inv:
            if (needs(1, "INV"))
                for (std::size_t k = 0; k < width_; ++k)
                    Domain::negate(top(k, 0));
            break;
        case Op::dup:
            if (needs(1, "DUP")) {
                grow();
                for (std::size_t k = 0; k < width_; ++k)
                    Domain::copy(top(k, 1), top(k, 0));
                ++depth_;
            }
            break;
        case Op::swp:
            if (needs(2, "SWP"))
                for (std::size_t k = 0; k < width_; ++k)
                    Domain::swap(top(k, -1), top(k, 0));
            break;
        case Op::pop:
            if (needs(1, "POP"))
                --depth_;
            break;
        case Op::add: binary("ADD", [this](Value& a, const Value& b) { domain_.add(a, b); }); break;
        case Op::sub:
            binary("SUB", [this](Value& a, const Value& b) { domain_.subtract(a, b); });
            break;
        case Op::mul:
            binary("MUL", [this](Value& a, const Value& b) { domain_.multiply(a, b); });
            break;
        case Op::div: divide(); break;
        case Op::end: end(); break;
        case Op::empty: fail("an empty line where an instruction belongs"); break;
        case Op::malformed: fail("malformed number in " + shown(instruction, text)); break;
        case Op::unknown: fail("unknown instruction " + shown(instruction, text)); break;
        }
    }

    template <class Step>
    void binary(const char* name, Step step)
    {
        if (!needs(2, name))
            return;
        for (std::size_t k = 0; k < width_; ++k)
            step(top(k, -1), top(k, 0));
        --depth_;
    }

    // A division by zero faults at that X alone; its stack goes on, with
    // the dividend kept, so that the others keep their shape.
    void divide()
    {
        if (!needs(2, "DIV"))
            return;
        for (std::size_t k = 0; k < width_; ++k) {
            if (!domain_.divide(top(k, -1), top(k, 0)) && !x_faulted_[k]) {
                x_faulted_[k] = true;
                clean_ = false;
                fault("DIV by zero at X = " + std::string(names_[k]));
            }
        }
        --depth_;
    }

    void end()
    {
        if (depth_ > 1) {
            fault("END leaves " + std::to_string(depth_) + " values on the stack, not one");
            program_faulted_ = true;
        }
        state_ = State::ended;
    }

    // One value per X, or a marker where there is none.
    void write_results()
    {
        for (std::size_t k = 0; k < width_; ++k) {
            if (k > 0)
                put(" ");
            if (program_faulted_ || x_faulted_[k])
                put(kErrorMarker);
            else if (depth_ == 0)
                put(kNoValueMarker);
            else
                Domain::print(out_, slots_[k]);
        }
        put("\n");
    }

    void put(std::string_view text)
    {
        char* at = out_.room(text.size()).data();
        out_.advance(std::copy(text.begin(), text.end(), at));
    }

    bool needs(std::size_t values, const char* name)
    {
        if (depth_ >= values)
            return true;
        fail(std::string("stack underflow: ") + name + " needs " + std::to_string(values) +
             (values == 1 ? " value" : " values") + ", the stack holds " + std::to_string(depth_));
        return false;
    }

    // A fault of the whole program: the rest of it up to END is skipped.
    void fail(const std::string& message)
    {
        fault(message);
        program_faulted_ = true;
        state_ = State::skipping;
    }

    void fault(const std::string& message)
    {
        clean_ = false;
        report(err_, "lagrange-run", "line " + std::to_string(line_) + ": " + message);
    }

    static std::string shown(const Instruction& instruction, std::string_view text)
    {
        return text.empty() && instruction.op != Op::empty ? std::string(op_name(instruction.op))
                                                           : describe_line(text);
    }

    // Makes room for one more value on every stack.
    void grow()
    {
        if ((depth_ + 1) * width_ > slots_.size())
            slots_.resize((depth_ + 1) * width_);
    }

    // The entry `offset` places above the top of X number k's stack: 0 is
    // the top, -1 the entry below it, 1 the free place above it. The
    // stacks are interleaved, each level holding one entry per X.
    Value& top(std::size_t k, std::ptrdiff_t offset)
    {
        const auto level = static_cast<std::ptrdiff_t>(depth_) - 1 + offset;
        return slots_[static_cast<std::size_t>(level) * width_ + k];
    }

    Domain& domain_;
    const std::vector<Value> xs_;
    const std::vector<std::string_view> names_;
    Output& out_;
    Sink& err_;
    const std::size_t width_; // the number of X
    std::vector<Value> slots_;
    std::vector<bool> x_faulted_;
    std::size_t depth_ = 0;
    long line_ = 0;
    State state_ = State::between;
    bool program_faulted_ = false;
    bool clean_ = true;
};

} // namespace lagrange
