#include "generator/filter.hpp"

#include <array>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <system_error>

#include "common/diagnostics.hpp"
#include "common/output.hpp"
#include "common/quote.hpp"
#include "generator/cases.hpp"
#include "generator/messages.hpp"
#include "generator/program.hpp"
#include "generator/reader.hpp"

namespace lagrange::generator {

namespace {

// How the reading of one operand ended: at its final count; refused, with
// the run going on; or with the run, as the programs finished before the
// refusal could not be written.
enum class Ending { whole, refused, run_over };

// One run over every operand. The output, the points and the program
// writer serve all of them, so that programs leave in large writes and
// memory once taken is kept. An operand is named in messages as shown,
// "-" for standard input too; standard input read for want of any operand
// is named by none, as it is the only input.
class Run {
public:
    Run(Source& in, const Open& open, Sink& out, Sink& err)
        : in_(in), open_(open), err_(err), output_(out)
    {
    }

    int filter(std::span<const std::string_view> operands);

private:
    Ending from_file(std::string_view name);
    Ending cases(Source& source, const std::string& name);
    Ending refuse(const std::string& name, std::string_view why);
    int fail(std::string_view why);
    void report(const std::string& name, std::string_view message);

    bool flush_finished();

    // Programs already finished go out before a reader may block, so a
    // process at the other end of a pipe gets each answer as its case ends.
    std::function<void()> before_wait()
    {
        return [this] { flush_finished(); };
    }

    Source& in_;
    const Open& open_;
    Sink& err_;
    Output output_;
    Points points_;
    ProgramWriter writer_;
    bool output_failed_ = false; // once a write fails, nothing more is written
};

int Run::filter(std::span<const std::string_view> operands)
{
    static constexpr std::array<std::string_view, 1> kStandardInputAlone = {"-"};
    const std::string standard_input = operands.empty() ? "" : "-";
    try {
        bool whole = true;
        for (const std::string_view operand :
             operands.empty() ? std::span(kStandardInputAlone) : operands) {
            const Ending ending = operand == "-" ? cases(in_, standard_input) : from_file(operand);
            if (ending == Ending::run_over)
                return 1;
            whole = whole && ending == Ending::whole;
        }
        return flush_finished() && whole ? 0 : 1;
    } catch (const ProgramCutShort&) {
        return fail(messages::kCutShort);
    } catch (const std::bad_alloc&) {
        return fail(lagrange::messages::kOutOfMemory);
    } catch (const std::system_error& failed) {
        report({}, failed.what()); // the output failed
        return 1;
    }
}

Ending Run::from_file(std::string_view name)
{
    const std::string shown = quote_if_needed(name);
    std::unique_ptr<Source> file;
    try {
        file = open_(name);
    } catch (const std::system_error& failed) {
        return refuse(shown, failed.code().message());
    }
    return cases(*file, shown);
}

// The programs of one stream of cases, up to its final count. The reader
// is a local of the loop, as the compiler then keeps its place in registers
// while the points are stored.
Ending Run::cases(Source& source, const std::string& name)
{
    Reader reader(source, before_wait());
    try {
        for (long ordinal = 1;; ++ordinal) {
            const Case c = read_case(reader, ordinal, points_);
            if (output_failed_)
                return Ending::run_over;
            if (c.count == 0)
                break;
            if (auto repeated = writer_.write(output_, c.count, points_))
                report(name, messages::at_line(c.line, messages::repeated_x(c.ordinal, *repeated)));
        }
    } catch (const BadInput& bad) {
        return refuse(name, bad.what());
    } catch (const ReadError& failed) {
        return refuse(name, failed.what());
    }
    // What follows the final count is left for the input's next reader.
    source.give_back(reader.unused());
    return Ending::whole;
}

// Hands every program finished so far to the output, unless a write has
// failed before. A write that fails is reported at once, as the first
// fault, and ends the run when the case being read is over, so that a
// fault in that case still follows it. Returns whether the output is good.
bool Run::flush_finished()
{
    if (output_failed_)
        return false;
    try {
        output_.flush();
        return true;
    } catch (const std::system_error& failed) {
        report({}, failed.what());
        output_failed_ = true;
        return false;
    }
}

// Every program finished before an operand is refused goes out before the
// message about it; a write that fails ends the run.
Ending Run::refuse(const std::string& name, std::string_view why)
{
    const bool written = flush_finished();
    report(name, why);
    return written ? Ending::refused : Ending::run_over;
}

// After memory running out, every program finished still goes out, whole,
// with what was written of one that memory cut short; then the fault.
int Run::fail(std::string_view why)
{
    flush_finished();
    report({}, why);
    return 1;
}

// A message about standard input, or about the run, names no file.
void Run::report(const std::string& name, std::string_view message)
{
    if (name.empty())
        lagrange::report(err_, messages::kToolName, message);
    else
        lagrange::report(err_, messages::kToolName, messages::in_file(name, message));
}

} // namespace

int filter(std::span<const std::string_view> operands, Source& in, const Open& open, Sink& out,
           Sink& err)
{
    try {
        Run run(in, open, out, err);
        return run.filter(operands);
    } catch (const std::bad_alloc&) {
        // Memory ran out before the run had its output buffer.
        report(err, messages::kToolName, lagrange::messages::kOutOfMemory);
        return 1;
    }
}

} // namespace lagrange::generator
