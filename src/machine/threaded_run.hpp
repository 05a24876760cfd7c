// A run on several threads: the input is cut into pieces of whole
// programs (machine/pieces.hpp), each piece runs on a worker of its own,
// into memory, and the writer hands their output and messages on in input
// order, so that all three ends are what one thread writes. A piece whose
// output outgrows its bound stops after the program that outgrew it, and
// the writer runs the rest of it, writing as it goes. A long program, one
// that fills a piece by itself, runs on every thread with its X split
// among them (machine/split_program.hpp), and the pieces go on after it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/stream.hpp"
#include "machine/faults.hpp"
#include "machine/in_order.hpp"
#include "machine/pieces.hpp"
#include "machine/segment.hpp"
#include "machine/split_program.hpp"

namespace lagrange::machine {

template <template <class> class L, class Arithmetic>
class ThreadedRun {
public:
    using Value = typename Arithmetic::Value;
    using MakeDomain = std::function<Arithmetic()>;

    ThreadedRun(MakeDomain make_domain, AtX<Value> at, std::size_t jobs, PieceSizes sizes)
        : make_domain_(std::move(make_domain)), at_(at), jobs_(jobs), sizes_(sizes)
    {
    }

    // Runs the programs of `in`; the exit status.
    int run(Source& in, Sink& out, Sink& err)
    {
        RunEnds ends(out, err);
        PieceReader reader(in, sizes_.least, sizes_.most);
        std::optional<Piece> piece = reader.next();
        while (piece) {
            if (begins_long_program(*piece)) {
                if (!run_long_program(*piece, reader, in, ends))
                    break;
                piece = reader.next();
            } else if (piece->kind != Piece::Kind::programs) {
                // The input's end, or programs the reader cannot cut, such
                // as a stream whose empty lines end with a carriage return.
                run_rest_here(*piece, in, ends);
                break;
            } else {
                piece = run_pieces(std::move(*piece), reader, in, ends);
            }
        }
        return ends.status();
    }

private:
    // A piece and what its run made.
    struct Job {
        explicit Job(Piece taken) : piece(std::move(taken)) {}
        Piece piece;
        std::string out;
        std::string err;
        bool clean = true;
        Ending ending;
        std::size_t ran = 0; // bytes of the piece that ran
    };

    // The rest of the input, from `piece` on, on this thread: so a run
    // whose input ends within its first piece starts no thread.
    void run_rest_here(const Piece& piece, Source& in, RunEnds& ends)
    {
        PieceSource whole(piece);
        ResumedSource resumed(piece.text, in);
        const bool ends_input =
            piece.kind == Piece::Kind::last || piece.kind == Piece::Kind::failed;
        run_here(ends, ends_input ? static_cast<Source&>(whole) : resumed,
                 start(piece.lines_before));
    }

    // Runs the pieces from `first` on, each on a worker, up to one that
    // begins with a long program, which is returned, or the end of the run.
    std::optional<Piece> run_pieces(Piece first, PieceReader& reader, Source& in, RunEnds& ends)
    {
        InOrder<Job> in_order(
            jobs_, 2 * jobs_ + 2, [this](Job& job) { work(job); },
            [this, &ends](Job& job) { return write(job, ends); });
        if (in_order.workers() == 0) {
            first.text += reader.take_held();
            run_rest_here(first, in, ends);
            return std::nullopt;
        }
        std::optional<Piece> piece = std::move(first);
        for (; piece && !begins_long_program(*piece) && piece->kind != Piece::Kind::unended;
             piece = reader.next())
            if (!in_order.add(Job(std::move(*piece))))
                return std::nullopt;
        return in_order.finish() ? std::move(piece) : std::nullopt;
    }

    // Whether a piece begins with a program long enough to run on every
    // thread, its X split among them; one longer than a piece may be runs
    // so, as it is read, even at one X.
    bool begins_long_program(const Piece& piece) const
    {
        if (piece.kind == Piece::Kind::failed)
            return false; // its failure goes with it
        const std::size_t size = first_program_size(piece.text);
        return at_.xs.size() > 1 ? size >= sizes_.split : size >= sizes_.most;
    }

    // Runs the first program of `piece` with its X split among the
    // threads, and leaves what of the input was not run to `reader`.
    // False when the run ends there.
    bool run_long_program(const Piece& piece, PieceReader& reader, Source& in, RunEnds& ends)
    {
        PieceSource whole(piece);
        ResumedSource begun(piece.text, in); // a program longer than a piece goes on in `in`
        const bool unended = piece.kind == Piece::Kind::unended;
        try {
            Split split = SplitProgram<L, Arithmetic>(make_domain_, at_, jobs_)
                              .run(unended ? static_cast<Source&>(begun) : whole,
                                   start(piece.lines_before), ends);
            if (!split.going)
                return false;
            // Then the bytes of the piece the groups did not read.
            split.rest +=
                unended ? begun.held() : std::string_view(piece.text).substr(whole.served());
            reader.resume(std::move(split.rest), split.lines, unended && split.input_ended);
            return true;
        } catch (const std::bad_alloc&) {
            return ends.end(Ending{Ending::Kind::out_of_memory, {}, 0, 0});
        }
    }

    // A part of the input run on this thread, written to the run's ends as
    // it runs. False when the run ends there.
    bool run_here(RunEnds& ends, Source& in, Start start)
    {
        Arithmetic domain = make_domain_();
        return ends.run<L>(domain, at_, in, start);
    }

    // On a worker: the piece runs into memory. Where even its run cannot
    // be set up, or memory runs out for what it writes, none of it counts,
    // and the writer runs it all.
    void work(Job& job)
    {
        try {
            Arithmetic domain = make_domain_();
            bool halt = false;
            HeldSink out(job.out, halt, sizes_.output);
            HeldSink err(job.err, halt);
            Output output(out, std::min(kBlockSize, sizes_.output)); // full by the bound's time
            FaultLog log(err);
            PieceSource source(job.piece);
            job.ending = run_segment<L>(domain, at_, source, output, log, halt, start(job));
            if (job.ending.kind != Ending::Kind::input_failed)
                output.flush(); // as one thread's run ends, its last program's output too
            if (out.lost() || err.lost())
                return leave_to_writer(job); // what it holds is not whole
            job.clean = log.clean();
            job.ran = source.served() - job.ending.unread;
        } catch (const std::bad_alloc&) {
            leave_to_writer(job);
        }
    }

    // Drops what a worker made of its piece, which then runs none of it:
    // the writer runs it all.
    static void leave_to_writer(Job& job) { job = Job(std::move(job.piece)); }

    // On the writer, in input order: what the piece made, then the rest of
    // it, if it stopped. False when the run ends here, as it does when
    // memory runs out where no program can take it.
    bool write(Job& job, RunEnds& ends)
    {
        try {
            if (!ends.pass_on(job.out, job.err, job.clean, job.ending))
                return false;
            if (job.ran == job.piece.text.size())
                return true;
            // The rest in place, as a copy may find no memory to take.
            Piece& rest = job.piece;
            if (job.ran != 0)
                rest.lines_before = job.ending.lines;
            rest.text.erase(0, job.ran);
            PieceSource source(rest);
            return run_here(ends, source, start(rest.lines_before));
        } catch (const std::bad_alloc&) {
            return ends.end(Ending{Ending::Kind::out_of_memory, {}, 0, 0});
        }
    }

    // Where a piece begins: every piece but the first follows a program's
    // output, as each line belongs to a program that ends in its piece.
    static Start start(long lines_before) { return {lines_before, lines_before > 0}; }
    static Start start(const Job& job) { return start(job.piece.lines_before); }

    MakeDomain make_domain_;
    AtX<Value> at_;
    std::size_t jobs_;
    PieceSizes sizes_;
};

} // namespace lagrange::machine
