// The stack machine: runs one program's lines on every X side by side. A
// domain gives the values and their arithmetic (machine/domain.hpp); the
// machine owns the meaning of each instruction, the stacks and the faults
// of a program. Where one program ends and the next begins is the
// framing's (machine/framing.hpp).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/language.hpp"
#include "common/quote.hpp"
#include "machine/decoder.hpp"
#include "machine/domain.hpp"
#include "machine/faults.hpp"
#include "machine/lines.hpp"
#include "machine/literal.hpp"
#include "machine/messages.hpp"
#include "machine/stacks.hpp"

namespace lagrange::machine {

// What a line did to its program.
enum class Outcome {
    next,    // the program goes on with its next line
    ended,   // END
    faulted, // a fault of the whole program: the rest of it is skipped
    ran_out, // memory ran out in the line: the program faults so
};

// How far the tight loop ran: to `line`, and what that line did.
struct Ran {
    Outcome outcome;
    long line;
};

// NUM's operand as a usual line holds it, in a word, and as the whole line
// decoded gives it; each gives its line's text, for the message that
// refuses it. A usual line is NUM's text and the number as written, with no
// sign but a minus and no leading zero, so its text is made again only when
// it is refused.
struct WordOperand {
    std::int64_t number;
    std::string line_text() const { return std::string(line_of(Op::num)) + std::to_string(number); }
};
struct LiteralOperand {
    const Literal& literal;
    std::string_view text;
    std::string_view line_text() const { return text; }
};

template <Domain Arithmetic>
class Machine {
public:
    using Value = typename Arithmetic::Value;
    using Cursor = typename Stacks<Arithmetic>::Cursor;

    // One stack for each of `width` X, whose values each program gets from
    // start(). A machine of width 0 runs no X: it finds the faults of a
    // program that every X would meet.
    Machine(Arithmetic& domain, std::size_t width)
        : domain_(domain), stacks_(width), x_faulted_(width)
    {
    }

    // A program begins with the stacks holding `xs` alone; `names` are
    // their texts, for messages.
    void start(std::span<const Value> xs, std::span<const std::string_view> names)
    {
        begin(names);
        stacks_.start(xs);
    }

    // A program begins with nothing on its stacks: memory ran out as it
    // began.
    void start_empty(std::span<const std::string_view> names)
    {
        begin(names);
        stacks_.clear();
    }

    // Runs a line that the general decoder found to be an instruction; its
    // text is for messages.
    Outcome execute(const Instruction& instruction, std::string_view text, long line)
    {
        Cursor at = stacks_.cursor();
        const Outcome outcome =
            apply<0>(at, line, instruction.op, LiteralOperand{instruction.literal, text});
        stacks_.save(at);
        return outcome;
    }

    // Runs the lines that decode in place, the usual ones, from the
    // reader's cursor for as long as they go on: up to END, a fault of the
    // program, memory running out, or a line left to the general decoder
    // (Outcome::next). The lines are counted on from `line`, the last one
    // run before, and the last one run here is returned. kWidth is 1 for a
    // single X, and 0 for the width given at run time. Out of line, so
    // that the compiler keeps its locals in registers rather than sharing
    // them with the rest of the run.
    template <std::size_t kWidth>
    [[gnu::noinline]] Ran run_usual_lines(LineReader& lines, long line)
    {
        const char* p = lines.cursor();
        Cursor at = stacks_.cursor();
        long at_line = line + 1; // the number of the line at p
        ShortLine decoded;
        Outcome outcome = Outcome::next;
        try {
            while (const char* newline = decode_in_place(p, decoded)) {
                p = newline + 1;
                outcome = apply<kWidth>(at, at_line, decoded.op, WordOperand{decoded.number});
                ++at_line;
                if (outcome != Outcome::next)
                    break;
            }
        } catch (const std::bad_alloc&) {
            // The line that ran out is over, and counted.
            outcome = Outcome::ran_out;
            ++at_line;
        }
        leave(lines, at, p);
        return {outcome, at_line - 1};
    }

    // A fault of the whole program at `line`.
    Outcome fail(long line, std::string message)
    {
        program_faulted_ = true;
        faults_.push_back({line, kEveryX, std::move(message)});
        return Outcome::faulted;
    }

    // Hands each fault met since the last call to `seen`, in the order
    // they came, and forgets it.
    template <class Seen>
    void hand_faults(Seen seen)
    {
        if (faults_.empty()) [[likely]]
            return;
        // Taken out first, so that none is handed on twice if `seen` throws.
        std::vector<Fault> met;
        met.swap(faults_);
        for (Fault& fault : met)
            seen(fault);
        met.clear();
        met.swap(faults_); // its memory, for the next
    }

    // The number of X it runs side by side.
    std::size_t width() const { return stacks_.width(); }
    std::size_t depth() const { return stacks_.depth(); }
    // Whether X number k met a fault, its own or the program's.
    bool failed(std::size_t k) const
    {
        return program_faulted_ || (x_faults_ != 0 && x_faulted_[k]);
    }
    bool program_failed() const { return program_faulted_; }
    // The value at the bottom of the stack of X number k.
    const Value& bottom(std::size_t k) const { return stacks_.at(0, k); }
    // The stack, bottom first, of a machine of one X.
    std::span<const Value> lone_stack() const { return stacks_.column(); }

    // Exchanges the value at the bottom of the first stack with `into`,
    // which needs no memory: what the stack gets is discarded as the next
    // program starts.
    void hand_over(Value& into)
    {
        if (stacks_.depth() > 0)
            Arithmetic::swap(into, stacks_.bottom());
    }

    // Memory ran out in the program: every value its stacks hold is given
    // back, with the memory it kept.
    void release() { stacks_.clear(); }

private:
    [[gnu::noinline]] void leave(LineReader& lines, const Cursor& at, const char* p)
    {
        stacks_.save(at);
        lines.resume_at(p);
    }

    void begin(std::span<const std::string_view> names)
    {
        names_ = names;
        if (x_faults_ != 0) {
            std::fill(x_faulted_.begin(), x_faulted_.end(), false);
            x_faults_ = 0;
        }
        program_faulted_ = false;
    }

    // NUM's rule, for the operand in either form: the domain reads it once,
    // or the program faults, and then it is pushed on every stack.
    bool load(const WordOperand& operand) const { return domain_.holds_word(operand.number); }
    bool load(const LiteralOperand& operand) { return domain_.load(operand.literal); }
    void push(Value& v, const WordOperand& operand) { domain_.push_word(v, operand.number); }
    void push(Value& v, const LiteralOperand& /*operand*/) { domain_.push_literal(v); }

    // The one meaning of every instruction, on every stack at once: the
    // usual lines' tight loop and the general path both run it, each with
    // NUM's operand in its own form.
    template <std::size_t kWidth, class Operand>
    [[gnu::always_inline]] Outcome apply(Cursor& at, long line, Op op, const Operand& operand)
    {
        const std::size_t width = kWidth != 0 ? kWidth : stacks_.width();
        // The level at `d` (0 at the bottom), one value for each X.
        const auto level = [&](std::size_t d) { return std::span(at.slots + d * width, width); };
        if (at.depth < operands(op)) [[unlikely]]
            return underflow(line, op, at.depth);
        switch (op) {
        case Op::num:
            if (!load(operand)) [[unlikely]]
                return out_of_range(line, operand.line_text());
            stacks_.grow_if_full(at);
            for (Value& v : level(at.depth))
                push(v, operand);
            ++at.depth;
            break;
        case Op::inv:
            for (Value& v : level(at.depth - 1))
                domain_.negate(v);
            break;
        case Op::dup: {
            stacks_.grow_if_full(at);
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
            // The program's values are its stacks' only ones.
            if (at.depth > 1) [[unlikely]]
                end_leaves(line, at.depth);
            return Outcome::ended;
        }
        return Outcome::next;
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

    [[gnu::cold, gnu::noinline]] Outcome underflow(long line, Op op, std::size_t depth)
    {
        return fail(line, messages::underflow(mnemonic(op), operands(op), depth));
    }

    [[gnu::cold, gnu::noinline]] Outcome out_of_range(long line, std::string_view text)
    {
        return fail(line, messages::out_of_range(quote(text)));
    }

    // END's fault leaves the program ended, as END does.
    [[gnu::cold, gnu::noinline]] void end_leaves(long line, std::size_t depth)
    {
        fail(line, messages::end_leaves(depth));
    }

    [[gnu::cold, gnu::noinline]] void division_faulted(Division d, std::size_t k, long line)
    {
        if (x_faulted_[k])
            return; // once per program and X
        x_faulted_[k] = true;
        ++x_faults_;
        faults_.push_back({line, k, messages::division_fault(d, names_[k])});
    }

    Arithmetic& domain_;
    Stacks<Arithmetic> stacks_;
    std::span<const std::string_view> names_;
    std::vector<bool> x_faulted_;
    std::size_t x_faults_ = 0; // how many X faulted, so that most programs ask none
    bool program_faulted_ = false;
    std::vector<Fault> faults_; // met, not yet handed on
};

} // namespace lagrange::machine
