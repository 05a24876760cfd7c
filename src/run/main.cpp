// The entry point of lagrange-run: the standard streams and the command line.
#include <string_view>
#include <vector>

#include <unistd.h>

#include "gmp_memory.hpp"
#include "run.hpp"
#include "stream.hpp"

int main(int argc, char* argv[])
{
    std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    lagrange::throw_when_gmp_runs_out();
    lagrange::FdSource in(STDIN_FILENO);
    lagrange::FdSink out(STDOUT_FILENO);
    lagrange::FdSink err(STDERR_FILENO);
    return lagrange::run_machine(args, in, out, err);
}
