// Programs run on one driver from one source: the whole input of a run on
// one thread, or a piece of it on one of several (machine/threaded_run.hpp),
// which begins where a program may begin and numbers its lines on from
// those before it.
#pragma once

#include <cstddef>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "common/diagnostics.hpp"
#include "common/messages.hpp"
#include "common/output.hpp"
#include "common/stream.hpp"
#include "machine/faults.hpp"
#include "machine/framing.hpp"
#include "machine/lines.hpp"
#include "machine/messages.hpp"

namespace lagrange::machine {

// The X a run is at, and their names as written.
template <class Value>
struct AtX {
    std::span<const Value> xs;
    std::span<const std::string_view> names;
};

// Where a part of the input begins: after `lines` lines of programs that
// ended, and, if `after_output`, after a program's output.
struct Start {
    long lines = 0;
    bool after_output = false;
};

// How a part's run ended.
struct Ending {
    enum class Kind {
        read,          // all its input
        out_of_memory, // even the fault could not be reported: the run ends
        input_failed,  // the input could not be read, for `why`
    };
    Kind kind = Kind::read;
    std::string why;
    long lines = 0;         // the number of the last line read
    std::size_t unread = 0; // bytes taken from the source, not yet run
};

// Runs the programs of `lines` at the X of `at`, handing them to `layout`,
// their lines numbered on from `lines_before`; it halts after the program
// being read once `halt` holds.
template <class Arithmetic, class Layout>
Ending run_framed(Arithmetic& domain, AtX<typename Arithmetic::Value> at, LineReader& lines,
                  Output& output, FaultLog& log, Layout& layout, const bool& halt,
                  long lines_before)
{
    Framing<Arithmetic, Layout> framing(domain, at.xs, at.names, output, log, layout, halt);
    framing.number_lines_after(lines_before);
    Ending ending;
    try {
        framing.run(lines);
    } catch (const std::bad_alloc&) {
        ending.kind = Ending::Kind::out_of_memory;
    } catch (const std::system_error& failed) {
        ending.kind = Ending::Kind::input_failed;
        ending.why = failed.what();
    }
    ending.lines = framing.lines_read();
    ending.unread = lines.unread().size();
    return ending;
}

// Runs the programs of `in` at the X of `at`, in layout L, from `start`;
// it halts after the program being read once `halt` holds.
template <template <class> class L, class Arithmetic>
Ending run_segment(Arithmetic& domain, AtX<typename Arithmetic::Value> at, Source& in,
                   Output& output, FaultLog& log, const bool& halt, Start start)
{
    // Finished lines go out before the reader may block, so a process at
    // the other end of a pipe gets each program's value as it ends.
    LineReader lines(in, [&output] { output.flush(); });
    L<Arithmetic> layout{at.xs, at.names};
    if (start.after_output)
        layout.wrote();
    return run_framed(domain, at, lines, output, log, layout, halt, start.lines);
}

// A sink in memory that sets `halt` once it holds `bound` bytes or more,
// or once memory ran out as it grew. Then it drops all that comes, so
// that the run it holds, which cannot be written as it stands, is given
// up whole rather than ending in a loop of failed writes.
class HeldSink final : public Sink {
public:
    HeldSink(std::string& text, bool& halt, std::size_t bound = static_cast<std::size_t>(-1))
        : text_(text), halt_(halt), bound_(bound)
    {
    }
    void write(std::string_view bytes) override
    {
        if (lost_)
            return;
        try {
            text_.append(bytes);
        } catch (const std::bad_alloc&) {
            lost_ = true;
        }
        halt_ = halt_ || lost_ || text_.size() >= bound_;
    }
    // Whether memory ran out as it grew, so that it holds a part alone.
    bool lost() const { return lost_; }

private:
    std::string& text_;
    bool& halt_;
    std::size_t bound_;
    bool lost_ = false;
};

// Standard output once a write to it has failed: the failure is reported
// at once, as the first fault, and what follows is dropped, so that the
// program being read still runs and its faults are still reported after
// it; the run ends with that program.
class ReportingSink final : public Sink {
public:
    ReportingSink(Sink& sink, Sink& err) : sink_(sink), err_(err) {}

    void write(std::string_view bytes) override
    {
        if (failed_)
            return;
        try {
            sink_.write(bytes);
        } catch (const std::system_error& failed) {
            failed_ = true;
            report(err_, messages::kToolName, failed.what());
        }
    }

    const bool& failed() const { return failed_; }

private:
    Sink& sink_;
    Sink& err_;
    bool failed_ = false;
};

// The ends of a run as the user sees them: standard output, whose failure
// is reported once, buffered; standard error, and whether a fault came.
class RunEnds {
public:
    RunEnds(Sink& out, Sink& err) : err_(err), reporting_(out, err), output_(reporting_), log_(err)
    {
    }

    // Runs the part of the input in `in`, then writes what it finished,
    // and, if it ended the run, why. False when the run ends here.
    template <template <class> class L, class Arithmetic>
    bool run(Arithmetic& domain, AtX<typename Arithmetic::Value> at, Source& in, Start start)
    {
        return end(run_segment<L>(domain, at, in, output_, log_, reporting_.failed(), start));
    }

    // Writes what `write` writes to the output and the log, then, if the
    // ending it returns ended the run, why. False when the run ends here.
    template <class Write>
    bool write(Write write)
    {
        return end(write(output_, log_));
    }

    // Writes what a part run elsewhere wrote: first its messages, then its
    // output; then, if its ending ended the run, why. False when the run
    // ends here.
    bool pass_on(std::string_view out, std::string_view err, bool clean, const Ending& ending)
    {
        try {
            err_.write(err);
        } catch (const std::exception&) {
            // Standard error that cannot be written has nowhere else to go.
        }
        reporting_.write(out);
        clean_ = clean_ && clean;
        return end(ending);
    }

    bool failed() const { return reporting_.failed(); }

    // The exit status: 0 when every program ran cleanly and all was
    // written; 1 otherwise.
    int status() const { return clean_ && log_.clean() && !reporting_.failed() ? 0 : 1; }

    // Writes what a part finished and, if its ending ends the run, why.
    // False when the run ends here.
    bool end(const Ending& ending)
    {
        switch (ending.kind) {
        case Ending::Kind::read:
            output_.flush();
            return !reporting_.failed();
        case Ending::Kind::out_of_memory:
            // The lines of the programs already finished go out first.
            flush_and_report(output_, err_, messages::kToolName, lagrange::messages::kOutOfMemory);
            break;
        case Ending::Kind::input_failed:
            report(err_, messages::kToolName, ending.why);
            break;
        }
        clean_ = false;
        return false;
    }

private:
    Sink& err_;
    ReportingSink reporting_;
    Output output_;
    FaultLog log_;
    bool clean_ = true;
};

} // namespace lagrange::machine
