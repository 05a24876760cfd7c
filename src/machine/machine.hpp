// The stack machine: runs each program as its lines arrive, once for every
// X side by side, and has its Layout write what each program gives (see
// layouts.hpp). A domain gives the values and their arithmetic
// (machine/domain.hpp); the machine owns the language, the stacks and the
// faults.
#pragma once

#include <cstddef>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/diagnostics.hpp"
#include "common/language.hpp"
#include "common/messages.hpp"
#include "common/output.hpp"
#include "common/quote.hpp"
#include "machine/decoder.hpp"
#include "machine/domain.hpp"
#include "machine/layouts.hpp"
#include "machine/lines.hpp"
#include "machine/messages.hpp"

namespace lagrange::machine {

// What a machine that is never to halt early is given to watch.
inline constexpr bool kNeverHalt = false;

template <Domain Arithmetic, class Layout = ValuesLayout<Arithmetic>>
class Machine {
public:
    using Value = typename Arithmetic::Value;

    // xs holds the value of each X, and names its text as written, for
    // messages. Once `halt` holds, the run ends with the program being
    // read. The first line read is numbered first_line.
    Machine(Arithmetic& domain, std::vector<Value> xs, std::vector<std::string_view> names,
            Output& out, Sink& err, const bool& halt = kNeverHalt, long first_line = 1)
        : domain_(domain), xs_(std::move(xs)), names_(std::move(names)), out_(out), err_(err),
          halt_(halt), width_(xs_.size()), x_faulted_(width_, false), line_(first_line - 1)
    {
        slots_.resize(width_);
        if constexpr (Layout::kTraces)
            layout_.use(domain_);
    }

    // Runs every program of the input. Returns whether all of them ran
    // without a fault. Memory that runs out costs the program it ran out
    // in; only when even that fault cannot be reported does the run end,
    // by the exception.
    bool run(LineReader& lines)
    {
        for (;;) {
            try {
                if (!run_some(lines))
                    break;
            } catch (const std::bad_alloc&) {
                out_of_memory();
            }
        }
        finish_input();
        return clean_;
    }

    // What writes each program's output, for its owner to set up.
    Layout& layout() { return layout_; }

private:
    // Where the stacks stand: their slots and their depth. The tight loop
    // holds a copy in locals, with the line's number beside it, where the
    // compiler can keep them in registers, and saves them back when it
    // leaves.
    struct Cursor {
        Value* slots;
        std::size_t depth;
    };

    Cursor cursor() { return {slots_.data(), depth_}; }

    void save(const Cursor& at, long line)
    {
        depth_ = at.depth;
        line_ = line;
    }

    // The usual lines of a running program, then one more line of any kind.
    // False once the input has ended.
    bool run_some(LineReader& lines)
    {
        // A trace shows every line, so it takes every line one by one.
        if (state_ == State::running && !Layout::kTraces) {
            if (width_ == 1)
                run_usual_lines<1>(lines);
            else
                run_usual_lines<0>(lines);
        }
        if (state_ == State::between && halt_)
            return false;
        // Any other line, or any line outside a running program.
        const auto line = lines.next_line(hold_whole());
        if (!line)
            return false;
        ++line_;
        if constexpr (Layout::kTraces)
            layout_.read(line_, *line, lines.cut_for_memory());
        if (lines.cut_for_memory()) {
            out_of_memory();
            return true;
        }
        take(decode_line(*line), *line);
        return true;
    }

    // The one meaning of every instruction but END, on every stack at once:
    // the usual lines' tight loop and the general path both run it. `push`
    // sets a slot to NUM's operand, wherever that comes from. False for END,
    // which its caller runs, and, with the fault reported, when the stacks
    // hold too few values for `op`.
    template <std::size_t kWidth, class Push>
    [[gnu::always_inline]] bool apply(Cursor& at, long line, Op op, Push push)
    {
        const std::size_t width = kWidth != 0 ? kWidth : width_;
        // The level at `d` (0 at the bottom), one value for each X: the
        // stacks are interleaved, so that a step takes all of them in one
        // sweep.
        const auto level = [&](std::size_t d) { return std::span(at.slots + d * width, width); };
        if (at.depth < operands(op)) [[unlikely]] {
            save(at, line);
            underflow(op);
            return false;
        }
        switch (op) {
        case Op::num:
            grow_if_full(at);
            for (Value& v : level(at.depth))
                push(v);
            ++at.depth;
            break;
        case Op::inv:
            for (Value& v : level(at.depth - 1))
                domain_.negate(v);
            break;
        case Op::dup: {
            grow_if_full(at);
            const auto from = level(at.depth - 1);
            const auto to = level(at.depth);
            for (std::size_t k = 0; k < width; ++k)
                Arithmetic::copy(to[k], from[k]);
            ++at.depth;
            break;
        }
        case Op::swp: {
            const auto a = level(at.depth - 2);
            const auto b = level(at.depth - 1);
            for (std::size_t k = 0; k < width; ++k)
                Arithmetic::swap(a[k], b[k]);
            break;
        }
        case Op::pop:
            --at.depth;
            for (Value& v : level(at.depth))
                Arithmetic::discard(v);
            break;
        case Op::add:
            binary(level, at, [this](std::size_t, Value& a, Value& b) { domain_.add(a, b); });
            break;
        case Op::sub:
            binary(level, at, [this](std::size_t, Value& a, Value& b) { domain_.subtract(a, b); });
            break;
        case Op::mul:
            binary(level, at, [this](std::size_t, Value& a, Value& b) { domain_.multiply(a, b); });
            break;
        case Op::div:
            binary(level, at, [this, line](std::size_t k, Value& a, Value& b) {
                if (const Division d = domain_.divide(a, b); d != Division::done) [[unlikely]]
                    division_faulted(d, k, line);
            });
            break;
        case Op::end:
            return false;
        }
        return true;
    }

    // Takes b, the top, from a, the level below it, for every X; the result
    // is left in a, and b is dropped.
    template <class Level, class Step>
    [[gnu::always_inline]] static void binary(const Level& level, Cursor& at, Step step)
    {
        --at.depth;
        const auto a = level(at.depth - 1);
        const auto b = level(at.depth);
        for (std::size_t k = 0; k < a.size(); ++k) {
            step(k, a[k], b[k]);
            Arithmetic::discard(b[k]);
        }
    }

    // Runs the lines that decode in place, the usual ones, for as long as
    // the program runs: up to a fault or a line left to the general
    // decoder. A program that ends cleanly, its END followed by the empty
    // line, has its line written here, and the next program starts here.
    // kWidth is 1 for a single X, and 0 for the width given at run time.
    // Out of line, so that the compiler keeps its locals in registers rather
    // than sharing them with the rest of the run.
    template <std::size_t kWidth>
    [[gnu::noinline]] void run_usual_lines(LineReader& lines)
    {
        const char* p = lines.cursor();
        const char* end = p - 1; // the line feed of the last line counted
        Cursor at = cursor();
        long line = line_;
        ShortLine decoded;
        const auto push = [this, &decoded](Value& v) { domain_.push_word(v, decoded.number); };
        try {
            // Each line starts just past the one before, at the top of the
            // loop, where the steps' paths all meet.
            for (;;) {
                p = end + 1;
                end = decode_in_place(p, decoded);
                if (end == nullptr || !holds(decoded))
                    break;
                ++line;
                if (apply<kWidth>(at, line, decoded.op, push)) [[likely]]
                    continue;
                if (decoded.op != Op::end)
                    break; // an underflow
                save(at, line);
                this->end();
                if (end[1] != '\n')
                    break; // its empty line is not at hand
                ++end;
                ++line;
                save(at, line);
                end_program();
                ShortLine first;
                const char* const empty = end;
                end = decode_in_place(end + 1, first);
                if (end == nullptr || halt_) {
                    end = empty;
                    break;
                }
                // The next program starts at its first line, which is
                // counted as it starts, so that a fault in starting it
                // names that line, and counted again as it runs.
                ++line;
                save(at, line);
                start_program();
                at = cursor();
                --line;
                end = empty;
            }
        } catch (const std::bad_alloc&) {
            // The line that ran out is over; the rest of its program is
            // skipped from the next.
            save(at, line);
            lines.consume_through(end);
            throw;
        }
        save(at, line);
        lines.consume_through(end == nullptr ? p - 1 : end);
    }

    // Whether a line decoded in place is one the domain can run: NUM's
    // operand may lie past its values.
    bool holds(const ShortLine& decoded) const
    {
        return decoded.op != Op::num || domain_.holds_word(decoded.number);
    }

    // A line is held whole only where it may run: in a skipped program
    // none is, and elsewhere only one that may be an instruction.
    LineReader::HoldWhole hold_whole() const
    {
        if (state_ == State::skipping)
            return [](std::string_view, std::size_t) { return false; };
        return may_be_instruction;
    }

    enum class State {
        between, // before a program's first line
        running,
        skipping, // after a fault, up to the empty line that ends the program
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
                if constexpr (Layout::kTraces)
                    layout_.read(line_, text, false);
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
        begin(1);
        for (std::size_t k = 0; k < width_; ++k)
            Arithmetic::copy(slots_[k], xs_[k]);
    }

    // A program begins, with `depth` values on its stacks.
    void begin(std::size_t depth)
    {
        depth_ = depth;
        for (std::size_t k = 0; k < width_; ++k)
            x_faulted_[k] = false;
        program_faulted_ = false;
        state_ = State::running;
    }

    void execute_line(const Decoded& decoded, std::string_view text)
    {
        if (decoded.kind != Decoded::Kind::instruction)
            bad_line(decoded, text);
        else if (is(decoded, Op::num) && !domain_.load(decoded.instruction.literal))
            fail(messages::out_of_range(quote(text)));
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

    // Runs a line that the general decoder found to be an instruction: the
    // rare ones, such as NUM with a long operand, take the same steps as the
    // usual ones.
    void execute(const Instruction& instruction)
    {
        const Op op = instruction.op;
        if (op == Op::end) {
            end();
            return;
        }
        Cursor at = cursor();
        if (apply<0>(at, line_, op, [this](Value& v) { domain_.push_literal(v); }))
            save(at, line_);
    }

    // END: the program's values are its stacks' only ones.
    void end()
    {
        if (depth_ > 1) [[unlikely]]
            end_leaves();
        state_ = State::ended;
    }

    [[gnu::cold, gnu::noinline]] void end_leaves()
    {
        fault(messages::end_leaves(depth_));
        program_faulted_ = true;
    }

    // At line `line`, which the tight loop holds in a local.
    [[gnu::cold, gnu::noinline]] void division_faulted(Division d, std::size_t k, long line)
    {
        line_ = line;
        if (x_faulted_[k])
            return; // once per program and X
        x_faulted_[k] = true;
        fault(messages::division_fault(d, names_[k]), k);
    }

    // The program's line. Memory that runs out while it is written leaves
    // none of it, and the program faults, its markers standing in its place.
    void write_results()
    {
        try {
            layout_.end_program(out_, view());
        } catch (const std::bad_alloc&) {
            abandon();
            fault(lagrange::messages::kOutOfMemory);
            program_faulted_ = true;
            layout_.end_program(out_, view());
        }
    }

    // Memory ran out in the program being read: it faults, whatever it
    // held is given back, and the rest of it is skipped.
    [[gnu::cold, gnu::noinline]] void out_of_memory()
    {
        abandon();
        if (state_ == State::between)
            begin(0); // the program's first line ran out
        fail(lagrange::messages::kOutOfMemory);
    }

    // What the program half wrote is dropped, and every value its stacks
    // hold, with the memory it kept.
    void abandon()
    {
        out_.drop_whole();
        for (std::size_t depth = 0; depth < levels_; ++depth)
            discard_level(depth);
        depth_ = 0;
    }

    MachineView<Value> view() const
    {
        return {slots_.data(), width_, depth_, xs_, names_, x_faulted_, program_faulted_};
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

    // A fault of the whole program: the rest of it, up to the empty line
    // that ends it, is skipped.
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
    void discard_level(std::size_t depth)
    {
        for (Value& v : std::span(slots_.data() + depth * width_, width_))
            Arithmetic::discard(v);
    }

    // Adds a level to every stack when all of its slots are in use.
    [[gnu::always_inline]] void grow_if_full(Cursor& at)
    {
        if (at.depth == levels_) [[unlikely]] {
            add_level();
            at.slots = slots_.data();
        }
    }

    [[gnu::noinline]] void add_level()
    {
        slots_.resize((levels_ + 1) * width_);
        ++levels_;
    }

    Arithmetic& domain_;
    const std::vector<Value> xs_;
    const std::vector<std::string_view> names_;
    Output& out_;
    Sink& err_;
    const bool& halt_;
    const std::size_t width_; // the number of X
    std::vector<Value> slots_;
    std::size_t levels_ = 1; // of slots_
    std::vector<bool> x_faulted_;
    std::size_t depth_ = 0;
    long line_;
    State state_ = State::between;
    bool program_faulted_ = false;
    bool clean_ = true;
    [[no_unique_address]] Layout layout_;
};

} // namespace lagrange::machine
