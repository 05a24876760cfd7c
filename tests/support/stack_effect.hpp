// What a program does to the stack, worked out line by line from the
// language alone, so that the tests and the fuzzer can check the shape of
// every program they see without repeating how the tool lays one out.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace lagrange::testing {

struct StackEffect {
    // Every line an instruction, none taking more values than the stack
    // holds, and the last two END and the empty line.
    bool well_formed = false;
    std::size_t lines = 0; // the empty line included
    std::size_t inv = 0;
    std::size_t deepest = 1; // the most values the stack held at once
    std::size_t at_end = 0;  // the values END found
};

namespace detail {

// A NUM operand: an optional minus and a decimal integer with no leading
// zero.
inline bool is_number(std::string_view text)
{
    if (text.starts_with('-'))
        text.remove_prefix(1);
    return !text.empty() && (text == "0" || text[0] != '0') &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct Effect {
    std::size_t takes;
    std::size_t leaves;
};

// The line's effect on the stack; false for a line that is no instruction.
inline bool effect_of(std::string_view line, Effect& effect)
{
    if (line.starts_with("NUM ")) {
        effect = {0, 1};
        return is_number(line.substr(4));
    }
    const struct {
        std::string_view mnemonic;
        Effect effect;
    } instructions[] = {
        {"INV", {1, 1}}, {"DUP", {1, 2}}, {"SWP", {2, 2}}, {"POP", {1, 0}},
        {"ADD", {2, 1}}, {"SUB", {2, 1}}, {"MUL", {2, 1}}, {"DIV", {2, 1}},
    };
    for (const auto& instruction : instructions)
        if (line == instruction.mnemonic) {
            effect = instruction.effect;
            return true;
        }
    return false;
}

} // namespace detail

// The effect of `program`, the text of one program with its empty line,
// run from a stack that holds X.
inline StackEffect stack_effect(std::string_view program)
{
    StackEffect seen;
    std::size_t depth = 1;
    while (!program.empty()) {
        const auto eol = program.find('\n');
        if (eol == std::string_view::npos)
            return seen;
        const std::string_view line = program.substr(0, eol);
        program.remove_prefix(eol + 1);
        ++seen.lines;
        if (line == "END") {
            seen.at_end = depth;
            seen.well_formed = program == "\n" && depth <= 1;
            seen.lines += program == "\n" ? 1 : 0;
            return seen;
        }
        detail::Effect effect{};
        if (!detail::effect_of(line, effect) || depth < effect.takes)
            return seen;
        depth = depth - effect.takes + effect.leaves;
        seen.deepest = std::max(seen.deepest, depth);
        seen.inv += line == "INV" ? 1 : 0;
    }
    return seen;
}

} // namespace lagrange::testing
