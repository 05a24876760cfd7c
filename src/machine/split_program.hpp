// One long program run on several threads, its X split into groups, one
// group to a thread, each reading every line of it (machine/shared_input.hpp).
// The X of a program never meet: only a fault of the whole program ends it
// early, and that happens at the same line at every X, so every group ends
// the program where one thread would. What each group met is kept as data
// and joined, X in order, into what one thread writes.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "common/messages.hpp"
#include "common/output.hpp"
#include "common/stream.hpp"
#include "machine/faults.hpp"
#include "machine/in_order.hpp"
#include "machine/layouts.hpp"
#include "machine/lines.hpp"
#include "machine/replay.hpp"
#include "machine/segment.hpp"
#include "machine/shared_input.hpp"

namespace lagrange::machine {

// A program's end as a group ran it: the faults met in it, the X numbered
// within the group, and what it left at each X.
template <class Value>
struct KeptEnd {
    std::vector<Fault> faults;
    std::vector<ResultKind> kinds;
    std::vector<Value> values; // where kinds say so
};

// The layout of a group: it keeps each program's end, with the faults met
// since the one before, where a layout would write it.
template <class Arithmetic>
class KeptLayout {
public:
    using Value = typename Arithmetic::Value;
    static constexpr bool kShowsRuns = false;

    KeptLayout(std::vector<Fault>& met, std::vector<KeptEnd<Value>>& ends) : met_(met), ends_(ends)
    {
    }

    void put_end(Output& /*out*/, std::span<const Result<Value>> results) const
    {
        KeptEnd<Value> end{met_, {}, std::vector<Value>(results.size())};
        end.kinds.reserve(results.size());
        for (std::size_t k = 0; k < results.size(); ++k) {
            end.kinds.push_back(results[k].kind);
            if (results[k].kind == ResultKind::value)
                Arithmetic::copy(end.values[k], *results[k].value);
        }
        ends_.push_back(std::move(end));
        met_.clear();
    }
    void wrote() { wrote_ = true; }

    // Whether a program's end was kept: the group halts there.
    const bool& kept_one() const { return wrote_; }

private:
    std::vector<Fault>& met_;
    std::vector<KeptEnd<Value>>& ends_;
    bool wrote_ = false;
};

// The faults of one program that groups met, as one thread meets them:
// each X's numbered among all X, a fault of the whole program once, in
// the order of their lines, and within a line each X's in X order before
// the program's. `met` holds each group's faults; of G groups, group g
// runs X g, g + G, g + 2G...
std::vector<Fault> joined_faults(std::span<const std::vector<Fault>* const> met);

// Threads numbered from 1, beside this one, numbered 0, each of which runs
// body(number) once opened; as many as could begin, up to `wanted`.
class Crew {
public:
    Crew(std::size_t wanted, std::function<void(std::size_t)> body);
    // Opens, if not yet, and waits for every thread to end.
    ~Crew();
    Crew(const Crew&) = delete;
    Crew& operator=(const Crew&) = delete;

    // The threads that began, with this one.
    std::size_t size() const { return threads_.size() + 1; }
    // Lets the threads numbered below `working` run their body, and the
    // rest end without.
    void open(std::size_t working);

private:
    void wait_then_run(std::size_t number);

    std::function<void(std::size_t)> body_;
    std::mutex mutex_;
    std::condition_variable opened_;
    std::optional<std::size_t> working_; // set once opened
    std::vector<std::thread> threads_;
};

// How the input goes on after a program run in groups.
struct Split {
    bool going = false;       // false when the run ended there
    std::string rest;         // the bytes the groups read past the program
    long lines = 0;           // the lines before them
    bool input_ended = false; // the input was read to its end
};

template <template <class> class L, class Arithmetic>
class SplitProgram {
public:
    using Value = typename Arithmetic::Value;
    using MakeDomain = std::function<Arithmetic()>;

    // Up to `threads` groups, at least one X each.
    SplitProgram(const MakeDomain& make_domain, AtX<Value> at, std::size_t threads)
        : make_domain_(make_domain), at_(at),
          wanted_(std::max<std::size_t>(std::min(threads, at.xs.size()), 1))
    {
    }

    // Runs the first program of `in`, which begins after `start` (and the
    // next, where the first ends with END and no empty line), and writes
    // it to `ends`.
    Split run(Source& in, Start start, RunEnds& ends)
    {
        std::vector<Group> groups(1);
        std::optional<SharedInput> shared;
        Ending ending{Ending::Kind::out_of_memory, {}, start.lines, 0};
        {
            Crew crew(wanted_, [&](std::size_t number) {
                run_group(groups[number], *shared, number, start);
            });
            const std::size_t count = share_x(groups, crew.size());
            try {
                shared.emplace(in, count, kLag);
            } catch (const std::bad_alloc&) {
                return {ends.end(ending), {}, 0, false};
            }
            crew.open(count);
            run_group(groups[0], *shared, 0, start);
        }
        for (const Group& group : groups)
            if (group.failure)
                std::rethrow_exception(group.failure); // as one thread's run would throw it
        ending = joined_ending(groups);
        Split split;
        split.going = ends.write([&](Output& out, FaultLog& log) {
            write_joined(out, log, groups, start.after_output, ending.lines);
            return ending;
        });
        if (split.going) {
            split.rest = std::move(groups[0].unread) + shared->rest(0);
            split.lines = ending.lines;
            split.input_ended = shared->ended();
        }
        return split;
    }

private:
    // A reader ahead by this many blocks waits for the slowest.
    static constexpr std::size_t kLag = 8;

    // Of G groups, group g runs X g, g + G, g + 2G..., so that X whose
    // work grows with their size share it out evenly.
    struct Group {
        AtX<Value> at;
        std::vector<Value> xs; // those of `at`, of a group of several
        std::vector<std::string_view> names;
        std::vector<Fault> met; // since the last end kept
        std::vector<KeptEnd<Value>> ends;
        Ending ending;
        std::string unread;         // taken from the input, not run
        std::exception_ptr failure; // what no run catches
    };

    // Shares the X out among up to `count` groups, each its own copies;
    // how many groups there are. Where memory runs out for them, one
    // group runs every X, which needs no copies.
    std::size_t share_x(std::vector<Group>& groups, std::size_t count) const
    {
        groups[0].at = at_;
        if (count == 1)
            return 1;
        try {
            groups.resize(count);
            for (std::size_t k = 0; k < at_.xs.size(); ++k) {
                Group& group = groups[k % count];
                Arithmetic::copy(group.xs.emplace_back(), at_.xs[k]);
                group.names.push_back(at_.names[k]);
            }
        } catch (const std::bad_alloc&) {
            groups.resize(1);
            groups[0] = Group{at_, {}, {}, {}, {}, {}, {}, {}};
            return 1;
        }
        for (Group& group : groups)
            group.at = {group.xs, group.names};
        return count;
    }

    // Group `number` runs the program at its X.
    void run_group(Group& group, SharedInput& shared, std::size_t number, Start start) const
    {
        SharedInput::Reader reader(shared, number);
        try {
            Arithmetic domain = make_domain_();
            FaultLog log(group.met);
            KeptLayout<Arithmetic> layout(group.met, group.ends);
            std::string nothing;
            bool never = false;
            HeldSink none(nothing, never);
            Output output(none, 1);
            LineReader lines(reader, [] {});
            group.ending = run_framed(domain, group.at, lines, output, log, layout,
                                      layout.kept_one(), start.lines);
            if (group.ending.kind != Ending::Kind::read)
                return;
            if (number == 0)
                group.unread = lines.unread();
            reader.keep();
        } catch (const std::bad_alloc&) {
            group.ending.kind = Ending::Kind::out_of_memory;
        } catch (...) {
            group.failure = std::current_exception();
        }
    }

    // The worst of the groups' endings: memory that ran out ends the run,
    // as does input that failed, which every group met.
    static Ending joined_ending(const std::vector<Group>& groups)
    {
        Ending ending = groups[0].ending;
        for (const Group& group : groups)
            if (group.ending.kind == Ending::Kind::out_of_memory)
                ending.kind = Ending::Kind::out_of_memory;
        return ending;
    }

    // Each program's end that every group kept, after its faults, then the
    // faults met in a program the input left unended.
    void write_joined(Output& out, FaultLog& log, const std::vector<Group>& groups,
                      bool after_output, long line) const
    {
        L<Arithmetic> layout{at_.xs, at_.names};
        if (after_output)
            layout.wrote();
        std::size_t ended = groups[0].ends.size();
        for (const Group& group : groups)
            ended = std::min(ended, group.ends.size());
        std::vector<const std::vector<Fault>*> met(groups.size());
        for (std::size_t i = 0; i < ended; ++i) {
            for (std::size_t g = 0; g < groups.size(); ++g)
                met[g] = &groups[g].ends[i].faults;
            const std::vector<Fault> faults = joined_faults(met);
            for (const Fault& fault : faults)
                log.report(fault);
            put_joined_end(out, log, layout, groups, i, faults, line);
        }
        for (std::size_t g = 0; g < groups.size(); ++g)
            met[g] = &groups[g].met;
        if (std::all_of(groups.begin(), groups.end(),
                        [ended](const Group& group) { return group.ends.size() == ended; }))
            for (const Fault& fault : joined_faults(met))
                log.report(fault);
    }

    // Program i's end at every X, in order; at none if it faulted. Memory
    // that runs out as it is written faults the program, at `line`.
    void put_joined_end(Output& out, FaultLog& log, L<Arithmetic>& layout,
                        const std::vector<Group>& groups, std::size_t i,
                        const std::vector<Fault>& faults, long line) const
    {
        const bool faulted = std::any_of(faults.begin(), faults.end(),
                                         [](const Fault& fault) { return fault.x == kEveryX; });
        std::vector<Result<Value>> results;
        results.reserve(at_.xs.size());
        for (std::size_t k = 0; k < at_.xs.size(); ++k) {
            const KeptEnd<Value>& end = groups[k % groups.size()].ends[i];
            const std::size_t j = k / groups.size();
            results.push_back(faulted ? Result<Value>{ResultKind::error}
                                      : Result<Value>{end.kinds[j], &end.values[j]});
        }
        try {
            put_whole(out, [&] { layout.put_end(out, results); });
        } catch (const std::bad_alloc&) {
            out.drop_whole();
            log.report({line, kEveryX, std::string(lagrange::messages::kOutOfMemory)});
            std::fill(results.begin(), results.end(), Result<Value>{ResultKind::error});
            put_whole(out, [&] { layout.put_end(out, results); });
        }
        layout.wrote();
    }

    const MakeDomain& make_domain_;
    AtX<Value> at_;
    std::size_t wanted_;
};

} // namespace lagrange::machine
