// lagrange-run: runs the stack-machine programs that lagrange writes, each
// once for every X given, and writes the value each leaves.
#include "common/entry.hpp"
#include "run/messages.hpp"
#include "run/run.hpp"

int main(int argc, char* argv[])
{
    return lagrange::enter(argc, argv, lagrange::machine::messages::kProgram,
                           lagrange::machine::run_machine);
}
