// lagrange: reads cases of integer points and writes, for each, a program
// for a small stack machine that leaves the value at X of the polynomial
// through the points, in Lagrange form.
#include "common/entry.hpp"
#include "lagrange/command_line.hpp"
#include "lagrange/messages.hpp"

int main(int argc, char* argv[])
{
    return lagrange::enter(argc, argv, lagrange::messages::kProgram, lagrange::run);
}
