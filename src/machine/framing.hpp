// The driver of lagrange-run: the programs of a stream, where each begins
// and ends, even in a damaged stream, run on the machine, with what ran
// handed to the layout. Programs are separated by empty lines, and every
// program gets its own output, once: a fault skips the rest of its program
// up to the next separator, and no further.
//
// For the values line and the table, one machine runs every X side by side
// as the lines come. For a layout that shows each X's run (the trace), a
// machine of no X finds the faults of the whole program as it is read, the
// program is kept, and at its end each X runs alone on it
// (machine/replay.hpp). Either way, the driver reports each fault once and
// writes the program's end in one place, as one piece: whole, or the
// program faults and its error line goes out in its place.
#pragma once

#include <cstddef>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/language.hpp"
#include "common/messages.hpp"
#include "common/output.hpp"
#include "machine/decoder.hpp"
#include "machine/domain.hpp"
#include "machine/faults.hpp"
#include "machine/layouts.hpp"
#include "machine/lines.hpp"
#include "machine/machine.hpp"
#include "machine/messages.hpp"
#include "machine/replay.hpp"

namespace lagrange::machine {

// What a framing that is never to halt early is given to watch.
inline constexpr bool kNeverHalt = false;

// Stands for the replay of a layout that sees only each program's end.
struct NoReplay {
    template <class... Args>
    explicit NoReplay(Args&&... /*args*/)
    {
    }
    void release() {}
};

template <Domain Arithmetic, Layout L>
class Framing {
public:
    using Value = typename Arithmetic::Value;

    // Runs at every X of `xs`, named `names` as written, reporting faults
    // to `log` and handing what ran to `layout`. Once `halt` holds, the run
    // ends with the program being read.
    Framing(Arithmetic& domain, std::span<const Value> xs, std::span<const std::string_view> names,
            Output& out, FaultLog& log, L& layout, const bool& halt = kNeverHalt)
        : xs_(xs), names_(names), out_(out), log_(log), layout_(layout), halt_(halt),
          machine_(domain, kReplays ? 0 : xs.size()), replay_(domain, xs, names),
          results_(xs.size())
    {
    }

    // The input begins after `lines` lines that came before it, of
    // programs that ended: its lines are numbered on from them.
    void number_lines_after(long lines) { line_ = lines; }

    // The number of the last line read.
    long lines_read() const { return line_; }

    // Runs every program of the input. Memory that runs out costs the
    // program it ran out in; only when even that fault cannot be reported
    // does the run end, by the exception.
    void run(LineReader& lines)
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
    }

private:
    static constexpr bool kReplays = L::kShowsRuns;

    enum class State {
        between, // before a program's first line
        running,
        skipping, // after a fault, up to the empty line that ends the program
        ended,    // after END, before the empty line that closes the program
    };

    // The usual lines of a running program, then one more line of any kind.
    // False once the input has ended.
    bool run_some(LineReader& lines)
    {
        if constexpr (!kReplays)
            run_programs_at_hand(lines);
        if (state_ == State::between && halt_)
            return false;
        const auto text = lines.next_line(hold_whole());
        if (!text)
            return false;
        ++line_;
        if (lines.cut_for_memory()) {
            out_of_memory();
            return true;
        }
        take(decode_line(*text), *text);
        return true;
    }

    // The usual lines of a running program and, while each ends with its
    // END and empty line at hand, those of the programs after it.
    void run_programs_at_hand(LineReader& lines)
    {
        while (state_ == State::running) {
            follow(run_usual_lines(lines));
            if (state_ != State::ended || *lines.cursor() != '\n')
                return;
            lines.resume_at(lines.cursor() + 1); // the empty line
            ++line_;
            close_program();
            if (halt_ || !starts_usual_line(lines.cursor()))
                return;
            // The next program starts at its first line, counted as it runs.
            start_program(line_ + 1);
        }
    }

    Outcome run_usual_lines(LineReader& lines)
    {
        const Ran ran = machine_.width() == 1 ? machine_.template run_usual_lines<1>(lines, line_)
                                              : machine_.template run_usual_lines<0>(lines, line_);
        line_ = ran.line;
        hand_faults();
        return ran.outcome;
    }

    // Where the program stands after a line ran.
    void follow(Outcome outcome)
    {
        switch (outcome) {
        case Outcome::next:
            break;
        case Outcome::ended:
            state_ = State::ended;
            break;
        case Outcome::faulted:
            state_ = State::skipping;
            break;
        case Outcome::ran_out:
            out_of_memory();
            break;
        }
    }

    // A line is held whole only where it may run: in a skipped program
    // none is, and elsewhere only one that may be an instruction.
    LineReader::HoldWhole hold_whole() const
    {
        if (state_ == State::skipping)
            return [](std::string_view, std::size_t) { return false; };
        return may_be_instruction;
    }

    void take(const Decoded& decoded, std::string_view text)
    {
        switch (state_) {
        case State::between:
            start_program(line_);
            if (state_ != State::running)
                return take(decoded, text); // it faulted as it began
            [[fallthrough]];
        case State::running:
            if (separates_programs(decoded, text))
                end_faulty_program(decoded, text); // empty, or its END is missing
            else
                execute_line(decoded, text);
            break;
        case State::skipping:
            if (separates_programs(decoded, text))
                close_program();
            else if (is_op(decoded, Op::end))
                state_ = State::ended;
            break;
        case State::ended:
            if (decoded.kind == Decoded::Kind::empty) {
                close_program();
            } else if (separates_programs(decoded, text)) {
                end_faulty_program(decoded, text);
            } else {
                // The line has to begin the next program: this one is over.
                fail(line_, messages::no_empty_line(describe_line(text)));
                close_program();
                take(decoded, text);
            }
            break;
        }
    }

    void end_faulty_program(const Decoded& decoded, std::string_view text)
    {
        bad_line(decoded, text);
        close_program();
    }

    // A program begins at line `first`, its stacks holding X. Memory that
    // runs out as they take it faults the program there.
    void start_program(long first)
    {
        begin_program(first);
        try {
            machine_.start(xs_.first(machine_.width()), names_);
        } catch (const std::bad_alloc&) {
            machine_.start_empty(names_);
            follow(fail(first, std::string(lagrange::messages::kOutOfMemory)));
        }
    }

    void begin_program(long first)
    {
        state_ = State::running;
        if constexpr (kReplays)
            replay_.program().start(first);
    }

    void execute_line(const Decoded& decoded, std::string_view text)
    {
        if (decoded.kind != Decoded::Kind::instruction) {
            bad_line(decoded, text);
            return;
        }
        const Outcome outcome = machine_.execute(decoded.instruction, text, line_);
        const bool clean = !hand_faults();
        if constexpr (kReplays)
            if (clean)
                replay_.program().keep(text); // a line that faulted is kept as its fault
        follow(outcome);
    }

    // A fault of the whole program at `line`, handed on at once.
    Outcome fail(long line, std::string message)
    {
        const Outcome outcome = machine_.fail(line, std::move(message));
        hand_faults();
        return outcome;
    }

    // Reports each fault the machine met, once; a program to be run again
    // keeps the faults of the whole program with it, to show at each X.
    // Whether there was one.
    bool hand_faults()
    {
        bool any = false;
        machine_.hand_faults([&](const Fault& fault) {
            any = true;
            log_.report(fault);
            if constexpr (kReplays)
                replay_.program().fault(fault);
        });
        return any;
    }

    // At the end of the input END closes its program without the empty
    // line, as a program written by hand in an editor ends.
    void finish_input()
    {
        if (state_ == State::between)
            return;
        if (state_ != State::ended)
            fail(line_, std::string(messages::kEndsInsideProgram));
        close_program();
    }

    // The program's output, written once: whole, or, if memory runs out
    // while it is written, none of it, and the program faults, its error
    // line standing in its place.
    void close_program()
    {
        try {
            put_end(results());
        } catch (const std::bad_alloc&) {
            end_out_of_memory();
        }
        state_ = State::between;
    }

    // Memory ran out as the program's end was written: the program faults.
    [[gnu::cold, gnu::noinline]] void end_out_of_memory()
    {
        out_.drop_whole();
        machine_.release();
        replay_.release();
        fail(line_, std::string(lagrange::messages::kOutOfMemory));
        std::fill(results_.begin(), results_.end(), Result<Value>{Result<Value>::Kind::error});
        put_end(results_);
    }

    void put_end(std::span<const Result<Value>> results)
    {
        put_whole(out_, [&] { layout_.put_end(out_, results); });
        layout_.wrote();
    }

    // What the program left at each X: from the machine that ran them side
    // by side, or from running each X alone now.
    std::span<const Result<Value>> results()
    {
        if constexpr (kReplays) {
            return replay_.run(out_, layout_, log_);
        } else {
            using Kind = typename Result<Value>::Kind;
            for (std::size_t k = 0; k < results_.size(); ++k) {
                if (machine_.failed(k))
                    results_[k] = {Kind::error};
                else if (machine_.depth() == 0)
                    results_[k] = {Kind::none};
                else
                    results_[k] = {Kind::value, &machine_.bottom(k)};
            }
            return results_;
        }
    }

    // Memory ran out in the program being read: it faults, whatever it
    // half wrote and held is given back, and the rest of it is skipped.
    [[gnu::cold, gnu::noinline]] void out_of_memory()
    {
        out_.drop_whole();
        machine_.release();
        if (state_ == State::between) {
            // The program's first line ran out.
            begin_program(line_);
            machine_.start_empty(names_);
        }
        state_ = State::skipping;
        fail(line_, std::string(lagrange::messages::kOutOfMemory));
    }

    [[gnu::cold, gnu::noinline]] void bad_line(const Decoded& decoded, std::string_view text)
    {
        follow(fail(line_, why_no_instruction(decoded, text, line_)));
    }

    std::span<const Value> xs_;
    std::span<const std::string_view> names_;
    Output& out_;
    FaultLog& log_;
    L& layout_;
    const bool& halt_;
    Machine<Arithmetic> machine_; // every X side by side, or, replaying, none
    [[no_unique_address]] std::conditional_t<kReplays, Replay<Arithmetic, L>, NoReplay> replay_;
    std::vector<Result<Value>> results_;
    long line_ = 0; // the number of the last line read
    State state_ = State::between;
};

} // namespace lagrange::machine
