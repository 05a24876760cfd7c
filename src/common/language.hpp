// The stack machine's language, as both programs know it. A program is one
// instruction per line, each line ended by a line feed; END, then an empty
// line (or the end of the input), closes it. NUM v pushes the integer v,
// written in decimal with no leading zero and no plus sign, with a minus
// sign when negative; INV negates the top; DUP copies it; SWP exchanges the
// top two; POP drops the top; ADD, SUB, MUL and DIV replace the top two, a
// and then b on top, with a+b, a-b, a*b and a/b.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lagrange {

enum class Op : std::uint8_t { num, inv, dup, swp, pop, add, sub, mul, div, end };

struct OpInfo {
    Op op;
    std::string_view line; // the whole line, or for NUM what comes before its operand
    std::size_t operands;  // how many values it takes from the stack
};

inline constexpr std::array<OpInfo, 10> kOps{{
    {Op::num, "NUM ", 0},
    {Op::inv, "INV\n", 1},
    {Op::dup, "DUP\n", 1},
    {Op::swp, "SWP\n", 2},
    {Op::pop, "POP\n", 1},
    {Op::add, "ADD\n", 2},
    {Op::sub, "SUB\n", 2},
    {Op::mul, "MUL\n", 2},
    {Op::div, "DIV\n", 2},
    {Op::end, "END\n", 0},
}};

static_assert(
    [] {
        for (std::size_t i = 0; i < kOps.size(); ++i)
            if (static_cast<std::size_t>(kOps[i].op) != i)
                return false;
        return true;
    }(),
    "each instruction stands at its own place in the table");

constexpr const OpInfo& info(Op op)
{
    return kOps[static_cast<std::size_t>(op)];
}

// "ADD" for Op::add.
constexpr std::string_view mnemonic(Op op)
{
    return info(op).line.substr(0, 3);
}

// The line of an instruction without an operand ("ADD\n"); for NUM, the
// text before its operand ("NUM ").
constexpr std::string_view line_of(Op op)
{
    return info(op).line;
}

// How many values an instruction needs on the stack.
constexpr std::size_t operands(Op op)
{
    return info(op).operands;
}

// The END line and the empty line after it, which close every program.
inline constexpr std::string_view kProgramClose = "END\n\n";
static_assert(kProgramClose.substr(0, 4) == line_of(Op::end));

} // namespace lagrange
