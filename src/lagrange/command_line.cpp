#include "lagrange/command_line.hpp"

#include <string>

#include "common/diagnostics.hpp"
#include "common/quote.hpp"
#include "common/version.hpp"
#include "lagrange/filter.hpp"
#include "lagrange/messages.hpp"

namespace lagrange {

namespace {

constexpr std::string_view kUsage =
    "usage: lagrange [--help | --version] < cases > programs\n"
    "\n"
    "Reads cases of integer points from standard input and writes, for each,\n"
    "a program for a small stack machine that leaves the value at X of the\n"
    "polynomial through the points, in Lagrange form.\n"
    "\n"
    "Input: 32-bit decimal integers separated by white space. A case is a\n"
    "count n, then n pairs x y. A count of 0 ends the input; a negative\n"
    "count has no pairs.\n"
    "\n"
    "Output: one program per case, one instruction per line (NUM v, INV,\n"
    "DUP, SWP, POP, ADD, SUB, MUL, DIV), then END and an empty line. The\n"
    "program starts with X alone on the stack and leaves the value there.\n"
    "\n"
    "Exit status: 0 on success, 1 on bad input or a failed write,\n"
    "2 on a bad command line.\n";

} // namespace

int run(std::span<const std::string_view> args, Source& in, Sink& out, Sink& err)
{
    if (args.empty())
        return filter(in, out, err);
    if (args.front() == "--help")
        return write_or_report(out, err, messages::kProgram, kUsage);
    if (args.front() == "--version")
        return write_or_report(out, err, messages::kProgram, version_text(messages::kProgram));
    report(err, messages::kProgram, messages::unknown_argument(quote(args.front())));
    return 2;
}

} // namespace lagrange
