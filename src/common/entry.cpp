/*
 * Wraps the process's arguments and descriptors for a tool, which runs only once memory is
 * prepared.
 */
#include "common/entry.hpp"

#include <vector>

#include <unistd.h>

#include "common/diagnostics.hpp"
#include "common/process_memory.hpp"

namespace lagrange {

int enter(int argc, char* argv[], std::string_view name, Tool tool)
{
    // With argc 0 the range stays empty instead of starting past its end.
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    FdSource in(STDIN_FILENO);
    FdSink out(STDOUT_FILENO);
    FdSink err(STDERR_FILENO);
    // Comes after err is built, so that a failure can be reported.
    if (!prepare_process_memory()) {
        report(err, name, messages::kOutOfMemory);
        return 1;
    }
    return tool(args, in, out, err);
}

} // namespace lagrange
