#include "generator/tool.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "common/diagnostics.hpp"
#include "common/messages.hpp"
#include "common/options.hpp"
#include "common/progress.hpp"
#include "generator/filter.hpp"
#include "generator/messages.hpp"

namespace lagrange::generator {

namespace {

constexpr std::string_view kUsage =
    "usage: lagrange [--help | --version] [--progress] [FILE]...\n"
    "\n"
    "Reads cases of integer points from each FILE in turn, or from standard\n"
    "input where FILE is - or there is none, and writes, for each case, a\n"
    "program for a small stack machine that leaves the value at X of the\n"
    "polynomial through the points, in Lagrange form.\n"
    "\n"
    "Input: 32-bit decimal integers separated by white space. A case is a\n"
    "count n, then n pairs x y. A count of 0 ends each FILE; a negative\n"
    "count has no pairs.\n"
    "\n"
    "Output: one program per case, one instruction per line (NUM v, INV,\n"
    "DUP, SWP, POP, ADD, SUB, MUL, DIV), then END and an empty line. The\n"
    "program starts with X alone on the stack and leaves the value there;\n"
    "lagrange-run(1) runs it.\n"
    "\n"
    "A FILE that cannot be read, or that holds bad input, is reported after\n"
    "the programs of its finished cases, and the next FILE is read. After\n"
    "'--', every argument is a FILE.\n"
    "\n"
    "--progress shows on standard error the cases written, the lines and bytes\n"
    "written, the bytes read, the rate and the time taken, and, when every\n"
    "input is a regular file, the share read and the time left: one line,\n"
    "redrawn in place at most four times a second and cleared at the end.\n"
    "Standard output is the same without it.\n"
    "\n"
    "Exit status: 0 on success; 1 if a FILE could not be read, on bad input,\n"
    "on a failed write or when memory ran out; 2 on a bad command line.\n"
    "\n"
    "Example (prints 9): printf '2  1 3  2 5  0' | lagrange | lagrange-run 4\n"
    "See lagrange(1).\n";

// A flag is one line here: {"--name", &Settings::field}.
constexpr auto kOptions = std::to_array<Option<Settings>>({
    {"--progress", &Settings::progress},
});

// Every argument that does not start with "-" is a FILE, and so is "-"
// alone, standard input.
bool is_file(std::string_view argument)
{
    return argument == "-" || !argument.starts_with('-');
}

// The bytes the run is to read, when every input is a regular file: each
// FILE's size, and what is left of standard input, counted once however
// often "-" names it. Nothing when one is not.
std::optional<std::uint64_t> input_size(std::span<const std::string_view> operands, Source& in)
{
    if (operands.empty())
        return in.remaining();
    std::uint64_t total = 0;
    bool standard_input = false;
    for (const std::string_view operand : operands) {
        if (operand == "-" && std::exchange(standard_input, true))
            continue;
        const std::optional<std::uint64_t> size =
            operand == "-" ? in.remaining() : file_size(operand);
        if (!size)
            return std::nullopt;
        total += *size;
    }
    return total;
}

// The ends of a run under a progress line: the programs written count the
// cases, their lines and bytes; every input counts the bytes read, against
// their size when every one is a regular file; and standard error takes
// the line off before a message. Nothing is counted per case.
class Watched {
public:
    Watched(std::span<const std::string_view> operands, Source& in, const Open& open, Sink& out,
            Sink& err, const Clock& clock, const Heartbeat& heartbeat)
        : progress_(err, {"case", true}, clock, input_size(operands, in), heartbeat),
          in_(in, progress_, Counts::bytes), out_(out, progress_, Counts::programs),
          err_(err, progress_),
          open_([this, &open](std::string_view name) -> std::unique_ptr<Source> {
              return std::make_unique<CountedSource>(open(name), progress_, Counts::bytes);
          })
    {
    }

    Source& in() { return in_; }
    const Open& open() const { return open_; }
    Sink& out() { return out_; }
    Sink& err() { return err_; }

private:
    Progress progress_;
    CountedSource in_;
    CountedSink out_;
    MessageSink err_;
    Open open_;
};

// The filter under a progress line, apart and cold, so that the usual run
// is optimized as if there were none: the line is taken off before the
// status is returned, however the run ended.
[[gnu::cold, gnu::noinline]] int filter_watched(std::span<const std::string_view> operands,
                                                Source& in, const Open& open, Sink& out, Sink& err,
                                                const Clock& clock, const Heartbeat& heartbeat)
{
    std::optional<Watched> watched;
    try {
        watched.emplace(operands, in, open, out, err, clock, heartbeat);
    } catch (const std::bad_alloc&) {
        // Memory ran out before the run began.
        report(err, messages::kToolName, lagrange::messages::kOutOfMemory);
        return 1;
    }
    return filter(operands, watched->in(), watched->open(), watched->out(), watched->err());
}

} // namespace

std::span<const Option<Settings>> options()
{
    return kOptions;
}

int tool(std::span<const std::string_view> args, Source& in, Sink& out, Sink& err)
{
    return tool(args, in, out, err, open_file);
}

int tool(std::span<const std::string_view> args, Source& in, Sink& out, Sink& err, const Open& open)
{
    return tool(args, in, out, err, open, steady_time, thread_heartbeat());
}

int tool(std::span<const std::string_view> args, Source& in, Sink& out, Sink& err, const Open& open,
         const Clock& clock, const Heartbeat& heartbeat)
{
    const CommandLine<Settings> line = scan<Settings>(args, kOptions, is_file);
    if (line.request != Request::run)
        return answer(line.request, line.mistake, messages::kToolName, kUsage, out, err);
    if (line.settings.progress)
        return filter_watched(line.operands, in, open, out, err, clock, heartbeat);
    return filter(line.operands, in, open, out, err);
}

} // namespace lagrange::generator
