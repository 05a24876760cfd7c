// The programs of a stream: where each begins and ends, even in a damaged
// stream, and the one place a program's end is written. Programs are
// separated by empty lines, and every program gets its own output, once: a
// fault skips the rest of its program up to the next separator, and no
// further.
//
// The framing runs each program's lines on its Machine and hands each
// program's end to its Ending, which writes it (machine/layouts.hpp,
// machine/trace.hpp): the Ending puts the program's output into the output
// buffer as one piece, and it goes out whole, or the program faults and its
// error line goes out in its place.
#pragma once

#include <cstddef>
#include <new>
#include <span>
#include <string_view>
#include <vector>

#include "common/language.hpp"
#include "common/messages.hpp"
#include "common/output.hpp"
#include "machine/decoder.hpp"
#include "machine/domain.hpp"
#include "machine/faults.hpp"
#include "machine/lines.hpp"
#include "machine/machine.hpp"
#include "machine/messages.hpp"

namespace lagrange::machine {

// What a framing that is never to halt early is given to watch.
inline constexpr bool kNeverHalt = false;

template <Domain Arithmetic, class Ending>
class Framing {
public:
    using Value = typename Arithmetic::Value;

    // Runs at every X of `xs`, named `names` as written. Once `halt` holds,
    // the run ends with the program being read.
    Framing(Arithmetic& domain, std::span<const Value> xs, std::span<const std::string_view> names,
            Output& out, FaultLog& faults, Ending& ending, const bool& halt = kNeverHalt)
        : xs_(xs), names_(names), out_(out), ending_(ending), halt_(halt),
          machine_(domain, Ending::width(xs_.size()), faults)
    {
    }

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
        if constexpr (!Ending::kSeesLines)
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
            // The next program starts at its first line, which is counted
            // as it starts, so that a fault in starting it names that line,
            // and counted again as it runs.
            ++line_;
            start_program();
            --line_;
        }
    }

    static bool starts_usual_line(const char* p)
    {
        ShortLine first;
        return decode_in_place(p, first) != nullptr;
    }

    Outcome run_usual_lines(LineReader& lines)
    {
        try {
            const Ran ran = machine_width() == 1
                                ? machine_.template run_usual_lines<1>(lines, line_)
                                : machine_.template run_usual_lines<0>(lines, line_);
            line_ = ran.line;
            return ran.outcome;
        } catch (const std::bad_alloc&) {
            line_ = machine_.ran_out_at();
            throw;
        }
    }

    std::size_t machine_width() const { return machine_.width(); }

    // Where the program stands after a line ran.
    void follow(Outcome outcome)
    {
        if (outcome == Outcome::ended)
            state_ = State::ended;
        else if (outcome == Outcome::faulted)
            state_ = State::skipping;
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
            start_program();
            [[fallthrough]];
        case State::running:
            if (separates(decoded, text))
                end_faulty_program(decoded, text); // empty, or its END is missing
            else
                execute_line(decoded, text);
            break;
        case State::skipping:
            if (separates(decoded, text))
                close_program();
            else if (is(decoded, Op::end))
                state_ = State::ended;
            break;
        case State::ended:
            if (decoded.kind == Decoded::Kind::empty) {
                close_program();
            } else if (separates(decoded, text)) {
                end_faulty_program(decoded, text);
            } else {
                // The line has to begin the next program: this one is over.
                machine_.fail(line_, messages::no_empty_line(describe_line(text)));
                close_program();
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

    static bool is(const Decoded& decoded, Op op)
    {
        return decoded.kind == Decoded::Kind::instruction && decoded.instruction.op == op;
    }

    void end_faulty_program(const Decoded& decoded, std::string_view text)
    {
        bad_line(decoded, text);
        close_program();
    }

    // A program begins: at its first line, or, when memory ran out there,
    // with nothing on its stacks.
    void start_program(bool with_x = true)
    {
        machine_.start(xs_for_machine(), names_for_machine(), with_x);
        state_ = State::running;
        ending_.started(line_);
    }

    std::span<const Value> xs_for_machine() const { return xs_.first(machine_width()); }
    std::span<const std::string_view> names_for_machine() const
    {
        return names_.first(machine_width());
    }

    void execute_line(const Decoded& decoded, std::string_view text)
    {
        if (decoded.kind != Decoded::Kind::instruction) {
            bad_line(decoded, text);
            return;
        }
        const Outcome outcome = machine_.execute(decoded.instruction, text, line_);
        if constexpr (Ending::kSeesLines)
            if (outcome != Outcome::faulted)
                ending_.ran(line_, text, machine_.view());
        follow(outcome);
    }

    // At the end of the input END closes its program without the empty
    // line, as a program written by hand in an editor ends.
    void finish_input()
    {
        if (state_ == State::between)
            return;
        if (state_ != State::ended)
            machine_.fail(line_, messages::kEndsInsideProgram);
        close_program();
    }

    // The program's output, written once: whole, or, if memory runs out
    // while it is written, none of it, and the program faults, its error
    // line standing in its place.
    void close_program()
    {
        try {
            ending_.closing(machine_);
            put_whole();
        } catch (const std::bad_alloc&) {
            out_.drop_whole();
            machine_.release();
            machine_.fail(line_, lagrange::messages::kOutOfMemory);
            put_whole();
        }
        state_ = State::between;
    }

    void put_whole()
    {
        out_.begin_whole();
        ending_.put(out_, machine_.view());
        out_.end_whole();
        ending_.wrote();
    }

    // Memory ran out in the program being read: it faults, whatever it
    // half wrote and held is given back, and the rest of it is skipped.
    [[gnu::cold, gnu::noinline]] void out_of_memory()
    {
        out_.drop_whole();
        machine_.release();
        if (state_ == State::between)
            start_program(false); // the program's first line ran out
        follow(machine_.fail(line_, lagrange::messages::kOutOfMemory));
    }

    [[gnu::cold, gnu::noinline]] void bad_line(const Decoded& decoded, std::string_view text)
    {
        follow(machine_.fail(line_, why_bad(decoded, text, line_)));
    }

    static std::string why_bad(const Decoded& decoded, std::string_view text, long line)
    {
        if (text.ends_with('\r'))
            return std::string(messages::kCarriageReturn);
        switch (decoded.kind) {
        case Decoded::Kind::empty:
            return std::string(messages::kEmptyLine);
        case Decoded::Kind::malformed:
            return messages::malformed_number(describe_line(text));
        default:
            if (line == 1 && looks_like_cases(text))
                return messages::unknown_instruction(describe_line(text)) +
                       std::string(messages::kLooksLikeCases);
            return messages::unknown_instruction(describe_line(text));
        }
    }

    std::span<const Value> xs_;
    std::span<const std::string_view> names_;
    Output& out_;
    Ending& ending_;
    const bool& halt_;
    Machine<Arithmetic> machine_;
    long line_ = 0;
    State state_ = State::between;
};

} // namespace lagrange::machine
