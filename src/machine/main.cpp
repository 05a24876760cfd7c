// lagrange-run: runs the stack-machine programs that lagrange writes, each
// once for every X given, and writes the value each leaves.
#include "common/entry.hpp"
#include "machine/messages.hpp"
#include "machine/tool.hpp"

int main(int argc, char* argv[])
{
    return lagrange::enter(argc, argv, lagrange::machine::messages::kToolName,
                           lagrange::machine::tool);
}
