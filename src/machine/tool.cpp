#include "machine/tool.hpp"

#include <algorithm>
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
#include "machine/framing.hpp"
#include "machine/integer_domain.hpp"
#include "machine/layouts.hpp"
#include "machine/lines.hpp"
#include "machine/messages.hpp"
#include "machine/modular_domain.hpp"
#include "machine/out_of_line.hpp"
#include "machine/rational_domain.hpp"
#include "machine/trace.hpp"
#include "machine/x_list.hpp"
#include "machine/x_text.hpp"

namespace lagrange::machine {

namespace {

// --help: what comes before the list of domains, and after it. Every line
// is within 80 columns.
constexpr std::string_view kUsageHead =
    "usage: lagrange-run [--help | --version] [--domain=DOMAIN] [--table | --trace]\n"
    "                    [--progress] [--x-from=FILE] X... < programs\n"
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
            complain(err_, failed.what());
        }
    }

    const bool& failed() const { return failed_; }

private:
    Sink& sink_;
    Sink& err_;
    bool failed_ = false;
};

// Runs the programs of `in` at every X of `xs`, named `names`, in the
// Arithmetic of the domain, writing what ran in the layout L.
template <template <class> class L, class Arithmetic>
int run_programs(Arithmetic domain, const std::vector<typename Arithmetic::Value>& xs,
                 std::span<const std::string_view> names, Source& in, Sink& out, Sink& err)
{
    ReportingSink reporting(out, err);
    Output output(reporting);
    // Finished lines go out before the reader may block, so a process at
    // the other end of a pipe gets each program's value as it ends.
    LineReader lines(in, [&output] { output.flush(); });
    FaultLog log(err);
    L<Arithmetic> layout{std::span(xs), names};
    Framing<Arithmetic, L<Arithmetic>> framing(domain, xs, names, output, log, layout,
                                               reporting.failed());
    try {
        framing.run(lines);
        output.flush();
        return log.clean() && !reporting.failed() ? 0 : 1;
    } catch (const std::bad_alloc&) {
        // The lines of the programs already finished go out first.
        return flush_and_report(output, err, messages::kToolName, lagrange::messages::kOutOfMemory);
    } catch (const std::system_error& failed) {
        complain(err, failed.what()); // the input itself failed
        return 1;
    }
}

// The table and the trace, on a domain whose steps are calls, and cold:
// the optimizer then spends its inlining on the usual run's machine.
template <template <class> class L, class Arithmetic>
[[gnu::cold, gnu::noinline]] int
run_laid_out(Arithmetic domain, const std::vector<typename Arithmetic::Value>& xs,
             std::span<const std::string_view> names, Source& in, Sink& out, Sink& err)
{
    using Called = OutOfLine<Arithmetic>;
    return run_programs<L>(Called(std::move(domain)), xs, names, in, out, err);
}

template <class Arithmetic>
int run_in_layout(LayoutKind layout, Arithmetic domain,
                  const std::vector<typename Arithmetic::Value>& xs,
                  std::span<const std::string_view> names, Source& in, Sink& out, Sink& err)
{
    switch (layout) {
    case LayoutKind::values:
        break;
    case LayoutKind::table:
        return run_laid_out<TableLayout>(std::move(domain), xs, names, in, out, err);
    case LayoutKind::trace:
        return run_laid_out<Trace>(std::move(domain), xs, names, in, out, err);
    }
    return run_programs<ValuesLayout>(std::move(domain), xs, names, in, out, err);
}

// Runs the programs in `domain` at the X of `texts`, set up as the
// command line asks.
template <class Arithmetic>
int run_in(const CommandLine& line, const XList& texts, Arithmetic domain, Source& in, Sink& out,
           Sink& err)
{
    const std::span<const std::string_view> names = texts.names();
    std::vector<typename Arithmetic::Value> xs;
    xs.reserve(names.size());
    for (std::size_t k = 0; k < names.size(); ++k) {
        auto x = domain.parse(names[k]);
        if (!x)
            return report_usage_error(err, messages::kToolName,
                                      refusal(texts, k, x.fault(), line.settings));
        xs.push_back(std::move(*x));
    }
    return run_in_layout(line.settings.layout(), std::move(domain), xs, names, in, out, err);
}

RationalDomain rational_domain(const Tuning& tuning)
{
    RationalDomain domain;
    if (tuning.gather_from)
        domain.gather_from(*tuning.gather_from);
    return domain;
}

// M below 2^64 in words, and past them in GMP.
int run_modular(const CommandLine& line, const XList& texts, Source& in, Sink& out, Sink& err)
{
    BigInteger modulus;
    mpz_set_str(modulus.get(), std::string(line.settings.modulus).c_str(), 10);
    if (mpz_fits_ulong_p(modulus.get()) != 0)
        return run_in(line, texts, ModularWordDomain(mpz_get_ui(modulus.get())), in, out, err);
    return run_in(line, texts, ModularBigDomain(std::move(modulus)), in, out, err);
}

// Runs the programs in the domain the command line names.
int run_in_domain(const CommandLine& line, const XList& texts, Source& in, Sink& out, Sink& err,
                  const Tuning& tuning)
{
    switch (line.settings.domain) {
    case DomainKind::rational:
        return run_in(line, texts, rational_domain(tuning), in, out, err);
    case DomainKind::integer:
        return run_in(line, texts, IntegerDomain(), in, out, err);
    case DomainKind::floating:
        return run_in(line, texts, FloatDomain(), in, out, err);
    case DomainKind::int64:
        return run_in(line, texts, Int64Domain(), in, out, err);
    case DomainKind::int32:
        return run_in(line, texts, Int32Domain(), in, out, err);
    case DomainKind::float32:
        return run_in(line, texts, Float32Domain(), in, out, err);
    case DomainKind::modular:
        return run_modular(line, texts, in, out, err);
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
