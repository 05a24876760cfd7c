// The stack machine: runs one program's lines on every X side by side. A
// domain gives the values and their arithmetic (machine/domain.hpp); the
// machine owns the meaning of each instruction, the stacks and the faults
// of a program. Where one program ends and the next begins is the
// framing's (machine/framing.hpp).
#pragma once

#include <algorithm>
#include <cstddef>
#include <new>
#include <span>
#include <string_view>
#include <vector>

#include "common/language.hpp"
#include "common/quote.hpp"
#include "machine/decoder.hpp"
#include "machine/domain.hpp"
#include "machine/faults.hpp"
#include "machine/lines.hpp"
#include "machine/messages.hpp"
#include "machine/stacks.hpp"

namespace lagrange::machine {

// What a line did to its program.
enum class Outcome {
    next,    // the program goes on with its next line
    ended,   // END
    faulted, // a fault of the whole program: the rest of it is skipped
};

// How far the tight loop ran: to `line`, and what that line did.
struct Ran {
    Outcome outcome;
    long line;
};

// The machine as an output sees it: the stacks, and what faulted.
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

template <Domain Arithmetic>
class Machine {
public:
    using Value = typename Arithmetic::Value;
    using Cursor = typename Stacks<Arithmetic>::Cursor;

    // One stack for each of `width` X, whose values each program gets from
    // start().
    Machine(Arithmetic& domain, std::size_t width, FaultLog& faults)
        : domain_(domain), faults_(faults), stacks_(width), x_faulted_(width)
    {
    }

    // A program begins with the stacks holding `xs` alone, or nothing
    // without `with_x`; `names` are their texts, for messages.
    void start(std::span<const Value> xs, std::span<const std::string_view> names,
               bool with_x = true)
    {
        xs_ = xs;
        names_ = names;
        if (with_x)
            stacks_.start(xs);
        else
            stacks_.clear();
        std::fill(x_faulted_.begin(), x_faulted_.end(), false);
        program_faulted_ = false;
    }

    // Runs a line that the general decoder found to be an instruction; its
    // text is for messages.
    Outcome execute(const Instruction& instruction, std::string_view text, long line)
    {
        if (instruction.op == Op::num && !domain_.load(instruction.literal))
            return fail(line, messages::out_of_range(quote(text)));
        Cursor at = stacks_.cursor();
        const Outcome outcome =
            apply<0>(at, line, instruction.op, [this](Value& v) { domain_.push_literal(v); });
        stacks_.save(at);
        return outcome;
    }

    // Runs the lines that decode in place, the usual ones, from the
    // reader's cursor for as long as they go on: up to END, a fault of the
    // program, or a line left to the general decoder (Outcome::next). The
    // lines are counted on from `line`, the last one run before, and the
    // last one run here is returned. kWidth is 1 for a single X, and 0
    // for the width given at run time. Out of line, so that the compiler
    // keeps its locals in registers rather than sharing them with the rest
    // of the run.
    template <std::size_t kWidth>
    [[gnu::noinline]] Ran run_usual_lines(LineReader& lines, long line)
    {
        const char* p = lines.cursor();
        Cursor at = stacks_.cursor();
        long at_line = line + 1; // the number of the line at p
        ShortLine decoded;
        const auto push = [this, &decoded](Value& v) { domain_.push_word(v, decoded.number); };
        Outcome outcome = Outcome::next;
        try {
            while (const char* newline = decode_in_place(p, decoded)) {
                if (!holds(decoded))
                    break;
                p = newline + 1;
                outcome = apply<kWidth>(at, at_line, decoded.op, push);
                ++at_line;
                if (outcome != Outcome::next)
                    break;
            }
        } catch (const std::bad_alloc&) {
            // The line that ran out is over, and counted; the rest of its
            // program is skipped from the next.
            leave(lines, at, p);
            ran_out_at_ = at_line;
            throw;
        }
        leave(lines, at, p);
        return {outcome, at_line - 1};
    }

    // The number of X it runs side by side.
    std::size_t width() const { return stacks_.width(); }

    // The line memory ran out on in run_usual_lines.
    long ran_out_at() const { return ran_out_at_; }

    // A fault of the whole program at `line`.
    Outcome fail(long line, std::string_view message)
    {
        program_faulted_ = true;
        faults_.report(line, message, kEveryX);
        return Outcome::faulted;
    }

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

    MachineView<Value> view() const
    {
        return {stacks_.slots(), stacks_.width(), stacks_.depth(), xs_,
                names_,          x_faulted_,      program_faulted_};
    }

private:
    // Whether a line decoded in place is one the domain can run: NUM's
    // operand may lie past its values.
    bool holds(const ShortLine& decoded) const
    {
        return decoded.op != Op::num || domain_.holds_word(decoded.number);
    }

    [[gnu::noinline]] void leave(LineReader& lines, const Cursor& at, const char* p)
    {
        stacks_.save(at);
        lines.resume_at(p);
    }

    // The one meaning of every instruction, on every stack at once: the
    // usual lines' tight loop and the general path both run it. `push` sets
    // a slot to NUM's operand, wherever that comes from.
    template <std::size_t kWidth, class Push>
    [[gnu::always_inline]] Outcome apply(Cursor& at, long line, Op op, Push push)
    {
        const std::size_t width = kWidth != 0 ? kWidth : stacks_.width();
        // The level at `d` (0 at the bottom), one value for each X.
        const auto level = [&](std::size_t d) { return std::span(at.slots + d * width, width); };
        if (at.depth < operands(op)) [[unlikely]]
            return underflow(line, op, at.depth);
        switch (op) {
        case Op::num:
            stacks_.grow_if_full(at);
            for (Value& v : level(at.depth))
                push(v);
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
        faults_.report(line, messages::division_fault(d, names_[k]), k);
    }

    Arithmetic& domain_;
    FaultLog& faults_;
    Stacks<Arithmetic> stacks_;
    std::span<const Value> xs_;
    std::span<const std::string_view> names_;
    std::vector<bool> x_faulted_;
    bool program_faulted_ = false;
    long ran_out_at_ = 0;
};

} // namespace lagrange::machine
