// lagrange: reads cases of integer points and writes, for each, a program
// for a small stack machine that leaves the value at X of the polynomial
// through the points, in Lagrange form.
#include "common/entry.hpp"
#include "generator/messages.hpp"
#include "generator/tool.hpp"

int main(int argc, char* argv[])
{
    return lagrange::enter(argc, argv, lagrange::generator::messages::kToolName,
                           lagrange::generator::tool);
}
