#include "generator/tool.hpp"

#include "common/options.hpp"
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
    "Exit status: 0 on success; 1 if a FILE could not be read, on bad input,\n"
    "on a failed write or when memory ran out; 2 on a bad command line.\n"
    "\n"
    "Example (prints 9): printf '2  1 3  2 5  0' | lagrange | lagrange-run 4\n"
    "See lagrange(1).\n";

// Every argument that does not start with "-" is a FILE, and so is "-"
// alone, standard input.
bool is_file(std::string_view argument)
{
    return argument == "-" || !argument.starts_with('-');
}

} // namespace

int tool(std::span<const std::string_view> args, Source& in, Sink& out, Sink& err)
{
    return tool(args, in, out, err, open_file);
}

int tool(std::span<const std::string_view> args, Source& in, Sink& out, Sink& err, const Open& open)
{
    const CommandLine<> line = scan(args, is_file);
    if (line.request != Request::run)
        return answer(line.request, line.mistake, messages::kToolName, kUsage, out, err);
    return filter(line.operands, in, open, out, err);
}

} // namespace lagrange::generator
