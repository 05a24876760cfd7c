// Messages on standard error, in the Unix form of the program's name, a
// colon and a space, then the message.
#pragma once

#include <exception>
#include <initializer_list>
#include <new>
#include <string>
#include <string_view>
#include <system_error>

#include "common/messages.hpp"
#include "common/output.hpp"
#include "common/stream.hpp"

namespace lagrange {

// Writes one diagnostic line: made whole, so that it goes out in one
// write, or piece by piece when there is no memory left to make it. One
// that cannot be written has nowhere else to go, so its failure is
// dropped.
inline void report(Sink& err, std::string_view program, std::string_view message)
{
    try {
        std::string line;
        line.reserve(program.size() + message.size() + 3);
        line.append(program).append(": ").append(message).append("\n");
        err.write(line);
        return;
    } catch (const std::bad_alloc&) {
    } catch (const std::exception&) {
        return;
    }
    try {
        for (std::string_view piece :
             {program, std::string_view(": "), message, std::string_view("\n")})
            err.write(piece);
    } catch (const std::exception&) {
    }
}

// Writes `text` (a usage or a version) to `out`, or reports why it could
// not. Returns the exit status: 0, or 1 when the write failed.
inline int write_or_report(Sink& out, Sink& err, std::string_view program, std::string_view text)
{
    try {
        out.write(text);
        return 0;
    } catch (const std::system_error& failed) {
        report(err, program, failed.what());
        return 1;
    }
}

// Reports a mistake on the command line of `program`, with the hint
// where to look. Returns the exit status, 2.
inline int report_usage_error(Sink& err, std::string_view program, std::string_view mistake)
{
    report(err, program, messages::with_help_hint(program, mistake));
    return 2;
}

// Ends a run that failed: what was finished before the fault goes out
// first, then the fault (and a failure to write that out) is reported.
// Returns the exit status, 1.
inline int flush_and_report(Output& output, Sink& err, std::string_view program,
                            std::string_view why)
{
    try {
        output.flush();
    } catch (const std::system_error& failed) {
        report(err, program, failed.what());
    }
    report(err, program, why);
    return 1;
}

} // namespace lagrange
