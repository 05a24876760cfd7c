// The stack machine: runs each program as its lines arrive, once for every
// X side by side, and has its Layout write what each program gives (see
// layouts.hpp). A Domain gives the values and their arithmetic
// (machine/domain.hpp); the machine owns the language, the stacks and the
// faults.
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
#include "machine/domain.hpp"
#include "machine/layouts.hpp"
#include "machine/lines.hpp"
#include "machine/messages.hpp"

namespace lagrange::machine {

template <Domain Domain, class Layout = ValuesLayout<Domain>>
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
            // A trace shows every line, so it takes every line one by one.
            if (state_ == State::running && !Layout::kTraces) {
                if (width_ == 1)
                    run_usual_lines<1>(lines);
                else
                    run_usual_lines<0>(lines);
            }
            // Any other line, or any line outside a running program.
            const auto line = lines.next_line(hold_whole());
            if (!line)
                break;
            ++line_;
            take(decode_line(*line), *line);
        }
        finish_input();
        return clean_;
    }

private:
    // Runs the lines that decode in place, the usual ones, for as long as
    // the program runs: up to a fault or a line left to the general
    // decoder. A program that ends cleanly, its END followed by the empty
    // line, has its line written here, and the next program starts here.
    // The stacks' depth and the line number are held in locals meanwhile,
    // where the compiler can keep them in registers. kWidth is 1 for a
    // single X, and 0 for the width given at run time.
    template <std::size_t kWidth>
    void run_usual_lines(LineReader& lines)
    {
        const std::size_t width = kWidth != 0 ? kWidth : width_;
        const char* p = lines.cursor();
        std::size_t depth = depth_;
        long line = line_;
        Value* slots = slots_.data();
        // The level at `d` (0 at the bottom), one value for each X.
        const auto at = [&](std::size_t d) { return std::span(slots + d * width, width); };
        const auto store = [&] {
            depth_ = depth;
            line_ = line;
        };
        ShortLine decoded;
        for (const char* end; (end = decode_in_place(p, decoded)) != nullptr; p = end + 1) {
            ++line;
            const Op op = decoded.op;
            if (depth < operands(op)) [[unlikely]] {
                store();
                underflow(op);
                p = end + 1;
                break;
            }
            switch (op) {
            case Op::num:
                if (depth == levels_) [[unlikely]] {
                    add_level();
                    slots = slots_.data();
                }
                for (Value& v : at(depth))
                    Domain::push_word(v, decoded.number);
                ++depth;
                break;
            case Op::inv:
                for (Value& v : at(depth - 1))
                    Domain::negate(v);
                break;
            case Op::dup: {
                if (depth == levels_) [[unlikely]] {
                    add_level();
                    slots = slots_.data();
                }
                const auto from = at(depth - 1);
                const auto to = at(depth);
                for (std::size_t k = 0; k < width; ++k)
                    Domain::copy(to[k], from[k]);
                ++depth;
                break;
            }
            case Op::swp: {
                const auto a = at(depth - 2);
                const auto b = at(depth - 1);
                for (std::size_t k = 0; k < width; ++k)
                    Domain::swap(a[k], b[k]);
                break;
            }
            case Op::pop:
                --depth;
                discard_level(depth);
                break;
            case Op::add:
                binary(at(depth - 2), at(depth - 1),
                       [this](Value& a, Value& b) { domain_.add(a, b); });
                --depth;
                break;
            case Op::sub:
                binary(at(depth - 2), at(depth - 1),
                       [this](Value& a, Value& b) { domain_.subtract(a, b); });
                --depth;
                break;
            case Op::mul:
                binary(at(depth - 2), at(depth - 1),
                       [this](Value& a, Value& b) { domain_.multiply(a, b); });
                --depth;
                break;
            case Op::div: {
                const auto a = at(depth - 2);
                const auto b = at(depth - 1);
                for (std::size_t k = 0; k < width; ++k)
                    if (!domain_.divide(a[k], b[k])) [[unlikely]] {
                        line_ = line;
                        divided_by_zero(k);
                    }
                --depth;
                discard_level(depth);
                break;
            }
            case Op::end:
                store();
                if (depth > 1 || end[1] != '\n') {
                    this->end(); // a fault, or its empty line is not at hand
                    p = end + 1;
                    goto done;
                }
                ++line_; // the empty line
                end_program();
                ++end;
                if (ShortLine first; decode_in_place(end + 1, first) == nullptr) {
                    p = end + 1;
                    goto done;
                }
                start_program();
                depth = depth_;
                slots = slots_.data();
                line = line_;
                break;
            }
        }
        store();
    done:
        lines.consume_through(p - 1);
    }

    // Takes b from a for every X, and leaves the result in a.
    template <class Step>
    [[gnu::always_inline]] static void binary(std::span<Value> a, std::span<Value> b, Step step)
    {
        for (std::size_t k = 0; k < a.size(); ++k) {
            step(a[k], b[k]);
            Domain::discard(b[k]);
        }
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
                fault(messages::no_empty_line(describe_line(text)));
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
            discard_level(depth);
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
    void step(const Instruction& instruction)
    {
        execute(instruction);
        if constexpr (Layout::kTraces)
            layout_.after_line(out_, line_, instruction, view());
    }

    // Runs a line that the general decoder found to be an instruction:
    // the rare ones, such as NUM with a long operand, go the same way as
    // the usual ones, through the stacks as the members hold them.
    void execute(const Instruction& instruction)
    {
        const Op op = instruction.op;
        if (!needs(op))
            return;
        Value* top = depth_ > 0 ? level(depth_ - 1) : nullptr;
        switch (op) {
        case Op::num:
            domain_.load(instruction.literal);
            grow();
            for (Value& v : std::span(level(depth_), width_))
                domain_.push_literal(v);
            ++depth_;
            return;
        case Op::inv:
            for (Value& v : std::span(top, width_))
                Domain::negate(v);
            return;
        case Op::dup:
            grow();
            top = level(depth_ - 1);
            for (std::size_t k = 0; k < width_; ++k)
                Domain::copy(top[width_ + k], top[k]);
            ++depth_;
            return;
        case Op::swp:
            for (std::size_t k = 0; k < width_; ++k)
                Domain::swap(level(depth_ - 2)[k], top[k]);
            return;
        case Op::pop:
            --depth_;
            discard_level(depth_);
            return;
        case Op::add:
            binary(std::span(level(depth_ - 2), width_), std::span(top, width_),
                   [this](Value& a, Value& b) { domain_.add(a, b); });
            break;
        case Op::sub:
            binary(std::span(level(depth_ - 2), width_), std::span(top, width_),
                   [this](Value& a, Value& b) { domain_.subtract(a, b); });
            break;
        case Op::mul:
            binary(std::span(level(depth_ - 2), width_), std::span(top, width_),
                   [this](Value& a, Value& b) { domain_.multiply(a, b); });
            break;
        case Op::div:
            for (std::size_t k = 0; k < width_; ++k)
                if (!domain_.divide(level(depth_ - 2)[k], top[k]))
                    divided_by_zero(k);
            discard_level(depth_ - 1);
            break;
        case Op::end:
            end();
            return;
        }
        --depth_; // after a step on the top two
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
            fail(messages::malformed_number(describe_line(text)));
            break;
        default:
            fail(messages::unknown_instruction(describe_line(text)));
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

    // The values at `depth` are no longer used.
    [[gnu::always_inline]] void discard_level(std::size_t depth)
    {
        for (Value& v : std::span(level(depth), width_))
            Domain::discard(v);
    }

    // Makes room for one more value on every stack.
    void grow()
    {
        if (depth_ == levels_) [[unlikely]]
            add_level();
    }

    [[gnu::noinline]] void add_level()
    {
        slots_.resize((levels_ + 1) * width_);
        ++levels_;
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
