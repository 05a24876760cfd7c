#include "lagrange/filter.hpp"

#include <new>
#include <string>
#include <string_view>
#include <system_error>

#include "common/diagnostics.hpp"
#include "common/output.hpp"
#include "lagrange/cases.hpp"
#include "lagrange/messages.hpp"
#include "lagrange/program.hpp"
#include "lagrange/reader.hpp"

namespace lagrange {

namespace {

void report(Sink& err, std::string_view message)
{
    lagrange::report(err, messages::kProgram, message);
}

void warn_repeated(Sink& err, const Case& c, std::int32_t value)
{
    report(err, messages::at_line(c.line, messages::repeated_x(c.ordinal, value)));
}

// After bad input, or memory running out, every program finished before
// the fault still goes out, whole, with what was written of one that
// memory cut short; then the fault is reported.
int fail(Output& output, Sink& err, std::string_view why)
{
    return flush_and_report(output, err, messages::kProgram, why);
}

} // namespace

int filter(Source& in, Sink& out, Sink& err)
{
    Output output(out);
    // Programs already finished go out before the reader may block, so a
    // process at the other end of a pipe gets each answer as its case ends.
    Reader reader(in, [&output] { output.flush(); });
    Points points;
    ProgramWriter writer;
    try {
        for (long ordinal = 1;; ++ordinal) {
            const Case c = read_case(reader, ordinal, points);
            if (c.count == 0)
                break;
            if (auto repeated = writer.write(output, c.count, points))
                warn_repeated(err, c, *repeated);
        }
        // What follows the final count is left for the input's next reader.
        in.give_back(reader.unused());
        output.flush();
        return 0;
    } catch (const BadInput& bad) {
        return fail(output, err, bad.what());
    } catch (const ProgramCutShort&) {
        return fail(output, err, messages::kCutShort);
    } catch (const std::bad_alloc&) {
        return fail(output, err, messages::kOutOfMemory);
    } catch (const std::system_error& failed) {
        report(err, failed.what()); // the output or the input itself failed
        return 1;
    }
}

} // namespace lagrange
