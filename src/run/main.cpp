// The entry point of lagrange-run: the standard streams and the command line.
#include <string_view>
#include <vector>

#include <unistd.h>

#include "common/diagnostics.hpp"
#include "common/gmp_memory.hpp"
#include "common/stream.hpp"
#include "run/messages.hpp"
#include "run/run.hpp"

int main(int argc, char* argv[])
{
    std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    lagrange::FdSource in(STDIN_FILENO);
    lagrange::FdSink out(STDOUT_FILENO);
    lagrange::FdSink err(STDERR_FILENO);
    if (!lagrange::install_gmp_memory()) {
        lagrange::report(err, lagrange::machine::messages::kProgram,
                         lagrange::messages::kOutOfMemory);
        return 1;
    }
    return lagrange::machine::run_machine(args, in, out, err);
}
