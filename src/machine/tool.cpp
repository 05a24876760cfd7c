#include "machine/tool.hpp"

#include <algorithm>
#include <functional>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>

#include "common/diagnostics.hpp"
#include "common/files.hpp"
#include "common/numbers.hpp"
#include "common/options.hpp"
#include "common/output.hpp"
#include "common/progress.hpp"
#include "common/quote.hpp"
#include "machine/command_line.hpp"
#include "machine/faults.hpp"
#include "machine/fixed_width_domain.hpp"
#include "machine/float_domain.hpp"
#include "machine/in_order.hpp"
#include "machine/integer_domain.hpp"
#include "machine/layouts.hpp"
#include "machine/lines.hpp"
#include "machine/messages.hpp"
#include "machine/modular_domain.hpp"
#include "machine/out_of_line.hpp"
#include "machine/rational_domain.hpp"
#include "machine/segment.hpp"
#include "machine/threaded_run.hpp"
#include "machine/trace.hpp"
#include "machine/x_list.hpp"
#include "machine/x_text.hpp"

namespace lagrange::machine {

namespace {

// --help: what comes before the list of domains, and after it. Every line
// is within 80 columns.
constexpr std::string_view kUsageHead =
    "usage: lagrange-run [--help | --version] [--domain=DOMAIN] [--table | --trace]\n"
    "                    [--progress] [--jobs=N] [--x-from=FILE] X... < programs\n"
    "\n"
    "Runs the stack-machine programs that lagrange writes, each once for every\n"
    "X, and writes one line per program: the value it leaves at each X, in the\n"
    "order given, separated by spaces.\n"
    "\n"
    "Domains:\n";

constexpr std::string_view kUsageTail =
    "\n"
    "X is an integer, a fraction p/q or a decimal number, each number with an\n"
    "optional sign, such as 2.5, +3 or -1e-3, exact in the rational domain; the\n"
    "integer domain takes whole numbers only, int64 and int32 those within their\n"
    "range, mod:M any X whose denominator in lowest terms has an inverse modulo\n"
    "M; the float domains inf, -inf and nan too.\n"
    "A negative X needs no '--' before it. Programs come on standard input.\n"
    "\n"
    "Layouts, instead of one line per program:\n"
    "  --table   one 'X value' row per X, X as the domain holds it; an empty line\n"
    "            between programs, as plotting tools read separate data sets\n"
    "  --trace   for each program, each X in turn: 'X = x', then after every\n"
    "            line L the program runs, 'L TEXT | stack', the stack bottom\n"
    "            first, or 'L error: message' where a fault happens ('error' as\n"
    "            the stack after a fault at that X); then the program's line;\n"
    "            an empty line between programs\n"
    "--table and --trace cannot be given together.\n"
    "\n"
    "  --x-from=FILE  read more X from FILE, after those given as arguments,\n"
    "                 separated by any white space; a bad one is refused with\n"
    "                 its line. Then no X need be an argument. FILE cannot be -,\n"
    "                 as standard input holds the programs.\n"
    "  --progress     show on standard error the programs read, the lines and\n"
    "                 bytes read, the rate and the time taken, and, for input\n"
    "                 from a regular file, the share read and the time left: one\n"
    "                 line, redrawn in place at most four times a second and\n"
    "                 cleared at the end. Standard output is the same without.\n"
    "  --jobs=N       run the programs on N threads (1 to 1024; by default one\n"
    "                 for each core the process may use), written in input\n"
    "                 order: the output, messages and status are those of one\n"
    "                 thread. A long program's X are shared out among them.\n"
    "                 A trace runs on one.\n"
    "\n"
    "A program that faults is reported on standard error and shows 'error'\n"
    "in place of its value; one that leaves an empty stack shows 'none'.\n"
    "After a fault, the rest of the program is skipped up to the empty line\n"
    "that separates it from the next, which runs as usual.\n"
    "\n"
    "Exit status: 0 if every program ran cleanly; 1 if one faulted, the output\n"
    "could not be written, the input could not be read or memory ran out; 2 on\n"
    "a bad command line.\n"
    "\n"
    "Example (prints 9): printf '2  1 3  2 5  0' | lagrange | lagrange-run 4\n"
    "See lagrange-run(1).\n";

// --help, with a line for each domain, its name in a column of its own.
std::string usage()
{
    constexpr std::size_t kColumn = 12; // "  rational  "
    std::string text(kUsageHead);
    for (const DomainChoice& domain : domains()) {
        std::string line = "  " + std::string(domain.name);
        line.resize(kColumn, ' ');
        for (const char c : domain.help)
            line += c == '\n' ? "\n" + std::string(kColumn, ' ') : std::string(1, c);
        if (domain.kind == Settings{}.domain)
            line += " (the default)";
        text += line + "\n";
    }
    return text += kUsageTail;
}

void complain(Sink& err, std::string_view message)
{
    report(err, messages::kToolName, message);
}

// Whether `name` is the path of something that exists: a file given where
// an X belongs.
bool names_a_file(std::string_view name)
{
    struct stat status {};
    return stat(std::string(name).c_str(), &status) == 0;
}

// Why `name` is no X of the domain, as its reading found, with a hint
// where one helps.
std::string refusal(XFault fault, std::string_view domain, std::string_view name)
{
    switch (fault) {
    case XFault::not_whole:
        return messages::not_whole(quote(name), domain);
    case XFault::out_of_range:
        return messages::x_out_of_range(quote(name), domain);
    case XFault::no_inverse:
        return messages::x_no_inverse(quote(name), domain);
    case XFault::zero_denominator:
        return messages::zero_denominator(quote(name));
    case XFault::past_bound:
        return messages::past_bound(quote(name), kMaxExactExponent);
    case XFault::malformed:
        break;
    }
    std::string message = messages::malformed_x(quote(name), domain);
    if (names_a_file(name))
        message += messages::kProgramsOnStandardInput;
    return message;
}

// Why X number k of `texts` is no X of the domain `settings` ask for:
// for a word of --x-from's file, with the file and the line it stands on.
std::string refusal(const XList& texts, std::size_t k, XFault fault, const Settings& settings)
{
    std::string why = refusal(fault, quote_unless_plain(domain_name(settings)), texts.names()[k]);
    if (const std::optional<long> line = texts.line_of(k))
        return messages::in_file(quote_if_needed(settings.x_from), messages::at_line(*line, why));
    return why;
}

// Takes the words of --x-from's file, if one is named, after the X of the
// command line. What is wrong, or nothing: a file that cannot be read, or
// that leaves the run with no X, is a mistake of the command line.
std::optional<std::string> read_x_file(std::string_view name, XList& texts)
{
    if (name.empty())
        return std::nullopt;
    const std::string shown = quote_if_needed(name);
    try {
        const std::unique_ptr<Source> file = open_file(name);
        texts.read_words(*file);
    } catch (const ReadError& failed) {
        return messages::in_file(shown, failed.what());
    } catch (const std::system_error& failed) {
        return messages::in_file(shown, failed.code().message());
    }
    if (texts.names().empty())
        return messages::in_file(shown, messages::kNoX);
    return std::nullopt;
}

// How a run goes: the X it is at, the threads it may use, and how it cuts
// its input among them.
template <class Arithmetic>
struct Plan {
    std::function<Arithmetic()> make_domain;
    AtX<typename Arithmetic::Value> at;
    std::size_t jobs;
    PieceSizes sizes;
};

// Runs the programs of `in` as `plan` says, writing what ran in the layout
// L: on several threads, or on this one. A trace runs on this one, as its
// output, many times its input, goes out as each program ends.
template <template <class> class L, class Arithmetic>
int run_programs(const Plan<Arithmetic>& plan, Source& in, Sink& out, Sink& err)
{
    if (plan.jobs > 1 && !L<Arithmetic>::kShowsRuns)
        return ThreadedRun<L, Arithmetic>(plan.make_domain, plan.at, plan.jobs, plan.sizes)
            .run(in, out, err);
    RunEnds ends(out, err);
    Arithmetic domain = plan.make_domain();
    ends.run<L>(domain, plan.at, in, {});
    return ends.status();
}

// The table and the trace, on a domain whose steps are calls, and cold:
// the optimizer then spends its inlining on the usual run's machine.
template <template <class> class L, class Arithmetic>
[[gnu::cold, gnu::noinline]] int run_laid_out(const Plan<Arithmetic>& plan, Source& in, Sink& out,
                                              Sink& err)
{
    using Called = OutOfLine<Arithmetic>;
    const Plan<Called> called{[make = plan.make_domain] { return Called(make()); }, plan.at,
                              plan.jobs, plan.sizes};
    return run_programs<L>(called, in, out, err);
}

template <class Arithmetic>
int run_in_layout(LayoutKind layout, const Plan<Arithmetic>& plan, Source& in, Sink& out, Sink& err)
{
    switch (layout) {
    case LayoutKind::values:
        break;
    case LayoutKind::table:
        return run_laid_out<TableLayout>(plan, in, out, err);
    case LayoutKind::trace:
        return run_laid_out<Trace>(plan, in, out, err);
    }
    return run_programs<ValuesLayout>(plan, in, out, err);
}

// The threads a run may use: as many as --jobs says, or as the process
// has cores.
std::size_t jobs(const Settings& settings)
{
    return settings.jobs != 0 ? settings.jobs : available_cores();
}

// Runs the programs in the domain `make_domain` makes, each thread its
// own, at the X of `texts`, set up as the command line asks.
template <class MakeDomain>
int run_in(const CommandLine& line, const XList& texts, MakeDomain make_domain, Source& in,
           Sink& out, Sink& err, const Tuning& tuning)
{
    using Arithmetic = decltype(make_domain());
    const std::span<const std::string_view> names = texts.names();
    std::vector<typename Arithmetic::Value> xs;
    xs.reserve(names.size());
    {
        Arithmetic domain = make_domain();
        for (std::size_t k = 0; k < names.size(); ++k) {
            auto x = domain.parse(names[k]);
            if (!x)
                return report_usage_error(err, messages::kToolName,
                                          refusal(texts, k, x.fault(), line.settings));
            xs.push_back(std::move(*x));
        }
    }
    const Plan<Arithmetic> plan{make_domain,
                                {std::span<const typename Arithmetic::Value>(xs), names},
                                jobs(line.settings),
                                tuning.pieces.value_or(PieceSizes::at(xs.size()))};
    return run_in_layout(line.settings.layout(), plan, in, out, err);
}

RationalDomain rational_domain(const Tuning& tuning)
{
    RationalDomain domain;
    if (tuning.gather_from)
        domain.gather_from(*tuning.gather_from);
    return domain;
}

// M below 2^64 in words, and past them in GMP.
int run_modular(const CommandLine& line, const XList& texts, Source& in, Sink& out, Sink& err,
                const Tuning& tuning)
{
    BigInteger modulus;
    mpz_set_str(modulus.get(), std::string(line.settings.modulus).c_str(), 10);
    if (mpz_fits_ulong_p(modulus.get()) != 0) {
        const unsigned long word = mpz_get_ui(modulus.get());
        return run_in(
            line, texts, [word] { return ModularWordDomain(word); }, in, out, err, tuning);
    }
    const auto big = [&modulus] {
        BigInteger m;
        mpz_set(m.get(), modulus.get());
        return ModularBigDomain(std::move(m));
    };
    return run_in(line, texts, big, in, out, err, tuning);
}

// Runs the programs in the domain the command line names.
int run_in_domain(const CommandLine& line, const XList& texts, Source& in, Sink& out, Sink& err,
                  const Tuning& tuning)
{
    switch (line.settings.domain) {
    case DomainKind::rational:
        return run_in(
            line, texts, [&tuning] { return rational_domain(tuning); }, in, out, err, tuning);
    case DomainKind::integer:
        return run_in(
            line, texts, [] { return IntegerDomain(); }, in, out, err, tuning);
    case DomainKind::floating:
        return run_in(
            line, texts, [] { return FloatDomain(); }, in, out, err, tuning);
    case DomainKind::int64:
        return run_in(
            line, texts, [] { return Int64Domain(); }, in, out, err, tuning);
    case DomainKind::int32:
        return run_in(
            line, texts, [] { return Int32Domain(); }, in, out, err, tuning);
    case DomainKind::float32:
        return run_in(
            line, texts, [] { return Float32Domain(); }, in, out, err, tuning);
    case DomainKind::modular:
        return run_modular(line, texts, in, out, err, tuning);
    }
    return 2;
}

// The ends of a run under a progress line: standard input counts the
// programs, lines and bytes read, against its size where it is a regular
// file, and standard error takes the line off before a message. The
// programs are counted by their separators as each block is read, so that
// no program's path pays for the line.
class Watched {
public:
    Watched(Source& in, Sink& err, const Clock& clock, const Heartbeat& heartbeat)
        : progress_(err, {"program", false}, clock, in.remaining(), heartbeat),
          in_(in, progress_, Counts::programs), err_(err, progress_)
    {
    }

    Source& in() { return in_; }
    Sink& err() { return err_; }

private:
    Progress progress_;
    CountedSource in_;
    MessageSink err_;
};

// The run under a progress line, apart and cold, so that the usual run is
// optimized as if there were none: the line is taken off before the
// status is returned, however the run ended.
[[gnu::cold, gnu::noinline]] int run_watched(const CommandLine& line, const XList& texts,
                                             Source& in, Sink& out, Sink& err, const Tuning& tuning,
                                             const Clock& clock, const Heartbeat& heartbeat)
{
    Watched watched(in, err, clock, heartbeat);
    return run_in_domain(line, texts, watched.in(), out, watched.err(), tuning);
}

} // namespace

int tool(std::span<const std::string_view> args, Source& in, Sink& out, Sink& err)
{
    return tool(args, in, out, err, Tuning{});
}

int tool(std::span<const std::string_view> args, Source& in, Sink& out, Sink& err,
         const Tuning& tuning)
{
    return tool(args, in, out, err, tuning, steady_time, thread_heartbeat());
}

int tool(std::span<const std::string_view> args, Source& in, Sink& out, Sink& err,
         const Tuning& tuning, const Clock& clock, const Heartbeat& heartbeat)
{
    const CommandLine line = parse_command_line(args);
    if (line.request != Request::run)
        return answer(line.request, line.mistake, messages::kToolName, usage(), out, err);
    try {
        XList texts(line.operands);
        if (const std::optional<std::string> mistake = read_x_file(line.settings.x_from, texts))
            return report_usage_error(err, messages::kToolName, *mistake);
        if (line.settings.progress)
            return run_watched(line, texts, in, out, err, tuning, clock, heartbeat);
        return run_in_domain(line, texts, in, out, err, tuning);
    } catch (const std::bad_alloc&) {
        // Memory ran out before anything could be written.
        complain(err, lagrange::messages::kOutOfMemory);
        return 1;
    }
}

} // namespace lagrange::machine
