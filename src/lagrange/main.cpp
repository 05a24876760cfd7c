// lagrange: reads cases of integer points and writes, for each, a program
// for a small stack machine that leaves the value at X of the polynomial
// through the points, in Lagrange form.

#include <string_view>
#include <vector>

#include <unistd.h>

#include "common/diagnostics.hpp"
#include "common/gmp_memory.hpp"
#include "common/stream.hpp"
#include "lagrange/command_line.hpp"
#include "lagrange/messages.hpp"

int main(int argc, char* argv[])
{
    std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    lagrange::FdSource in(STDIN_FILENO);
    lagrange::FdSink out(STDOUT_FILENO);
    lagrange::FdSink err(STDERR_FILENO);
    if (!lagrange::install_gmp_memory()) {
        lagrange::report(err, lagrange::messages::kProgram, lagrange::messages::kOutOfMemory);
        return 1;
    }
    return lagrange::run(args, in, out, err);
}
