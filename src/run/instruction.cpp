/*
 * Decodes one line of a program into an operation and, for NUM, a literal, and turns both
 * operations and lines back into text. decode_line deals with empty lines and NUM itself and looks
 * up the rest in kNames, which op_name searches the other way. A bad line gets an Op of its own
 * rather than an error, and describe_line relies on that to choose between naming and quoting.
 */
#include "instruction.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <utility>

namespace lagrange {

namespace {

constexpr std::array<std::pair<std::string_view, Op>, 9> kNames{{
    {"INV", Op::inv},
    {"DUP", Op::dup},
    {"SWP", Op::swp},
    {"POP", Op::pop},
    {"ADD", Op::add},
    {"SUB", Op::sub},
    {"MUL", Op::mul},
    {"DIV", Op::div},
    {"END", Op::end},
}};

constexpr std::size_t kShown = 32; // bytes of a strange line shown in a message

bool all_digits(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

Instruction decode_num(std::string_view operand)
{
    Instruction instruction{Op::num, {false, false, 0, nullptr, 0}};
    Literal& literal = instruction.literal;
    literal.negative = operand.starts_with('-');
    const std::string_view digits = operand.substr(literal.negative ? 1 : 0);
    // Points into the caller's line, so the literal's digits last only as long as that text.
    literal.first = digits.data();
    literal.length = digits.size();
    // all_digits holds for empty text, so a bare minus needs the first test. 007 is refused, while
    // 0 and -0 pass.
    if (digits.empty() || !all_digits(digits) || (digits[0] == '0' && digits.size() > 1)) {
        instruction.op = Op::malformed;
        return instruction;
    }
    auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), literal.magnitude);
    // On overflow magnitude stays 0, so a wide literal has its value only in its digits.
    literal.wide = error == std::errc::result_out_of_range;
    return instruction;
}

} // namespace

std::string_view op_name(Op op)
{
    if (op == Op::num)
        return "NUM";
    for (const auto& [name, named] : kNames)
        if (named == op)
            return name;
    return "";
}

Instruction decode_line(std::string_view line)
{
    if (line.empty())
        return {Op::empty, {false, false, 0, nullptr, 0}};
    if (line.starts_with("NUM "))
        return decode_num(line.substr(4));
    // The whole line must match: ADD with a trailing space is unknown, and so is NUM with no space
    // after it.
    for (const auto& [name, op] : kNames)
        if (line == name)
            return {op, {false, false, 0, nullptr, 0}};
    return {Op::unknown, {false, false, 0, nullptr, 0}};
}

std::string describe_line(std::string_view line)
{
    const Op op = decode_line(line).op;
    // Every name has three letters, so NUM 42 is described as NUM.
    if (op != Op::unknown && op != Op::malformed && op != Op::empty)
        return std::string(line.substr(0, 3));
    std::string out = "'";
    for (char byte : line.substr(0, kShown)) {
        auto c = static_cast<unsigned char>(byte);
        if (c >= ' ' && c < 0x7f && c != '\\' && c != '\'') {
            out += static_cast<char>(c);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        }
    }
    out += line.size() > kShown ? "...'" : "'";
    return out;
}

} // namespace lagrange
