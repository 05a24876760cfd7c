#include "generator/tool.hpp"

#include <string>
#include <vector>

#include "common/diagnostics.hpp"
#include "common/quote.hpp"
#include "common/version.hpp"
#include "generator/filter.hpp"
#include "generator/messages.hpp"

namespace lagrange::generator {

namespace {

constexpr std::string_view kUsage =
    "usage: lagrange [--help | --version] [FILE]...\n"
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
    "Exit status: 0 on success, 1 if a FILE could not be read, on bad input\n"
    "or on a failed write, 2 on a bad command line.\n"
    "\n"
    "Example (prints 9): printf '2  1 3  2 5  0' | lagrange | lagrange-run 4\n"
    "See lagrange(1).\n";

struct CommandLine {
    enum class Action { filter, help, version, unknown };

    Action action = Action::filter;
    std::vector<std::string_view> operands; // in order; "-" is standard input
    std::string_view unknown;               // the argument not understood
};

// An argument is an option if it starts with "-" and is not "-" alone,
// until "--"; every other argument is an operand. --help and --version
// act at once, as does the first option not known.
CommandLine parse(std::span<const std::string_view> args)
{
    CommandLine line;
    bool options = true;
    for (const std::string_view arg : args) {
        if (!options || arg == "-" || !arg.starts_with('-')) {
            line.operands.push_back(arg);
        } else if (arg == "--") {
            options = false;
        } else if (arg == "--help" || arg == "--version") {
            line.action =
                arg == "--help" ? CommandLine::Action::help : CommandLine::Action::version;
            return line;
        } else {
            line.action = CommandLine::Action::unknown;
            line.unknown = arg;
            return line;
        }
    }
    if (line.operands.empty())
        line.operands.emplace_back("-");
    return line;
}

} // namespace

int tool(std::span<const std::string_view> args, Source& in, Sink& out, Sink& err)
{
    return tool(args, in, out, err, open_file);
}

int tool(std::span<const std::string_view> args, Source& in, Sink& out, Sink& err, const Open& open)
{
    const CommandLine line = parse(args);
    switch (line.action) {
    case CommandLine::Action::filter:
        return filter(line.operands, in, open, out, err);
    case CommandLine::Action::help:
        return write_or_report(out, err, messages::kToolName, kUsage);
    case CommandLine::Action::version:
        return write_or_report(out, err, messages::kToolName, version_text(messages::kToolName));
    case CommandLine::Action::unknown:
        break;
    }
    report(err, messages::kToolName, messages::unknown_argument(quote(line.unknown)));
    return 2;
}

} // namespace lagrange::generator
