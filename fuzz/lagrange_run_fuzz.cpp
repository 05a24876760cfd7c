// Fuzzes lagrange-run in process, from input bytes to output bytes, and
// checks what must always hold, not only that nothing crashes:
//   - the same bytes read in whole or in small pieces give the same result;
//   - there is one output line per program, as a small model of the
//     program framing counts them, each with one field per X;
//   - every message names a line, and the status is 1 exactly when there
//     is a message.
// The first byte picks the domain. Each step of exact arithmetic can
// double the size of a value, so inputs with many of them run in the float
// domain, where sizes are fixed.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/gmp_memory.hpp"
#include "common/language.hpp"
#include "support/harness.hpp"

namespace {

using lagrange::Op;

std::vector<std::string_view> lines_of(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto eol = text.find('\n');
        lines.push_back(text.substr(0, eol));
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    }
    return lines;
}

// Programs as the framing has them: programs are separated by empty lines
// (or lines of a carriage return alone), each a program of its own where
// one would begin; a program runs up to the separator after it or, after
// END, up to the next line, which begins the next program unless it
// separates; the input may end inside one.
std::size_t programs_in(std::string_view input)
{
    enum { between, inside, ended } state = between;
    std::size_t programs = 0;
    for (std::string_view line : lines_of(input)) {
        const bool separator = line.empty() || line == "\r";
        if (state == ended) {
            ++programs;
            state = between;
            if (separator)
                continue;
        } else if (state == inside && separator) {
            ++programs;
            state = between;
            continue;
        }
        if (state == between && separator)
            ++programs;
        else if (line == lagrange::mnemonic(Op::end))
            state = ended;
        else
            state = inside;
    }
    return programs + (state == between ? 0 : 1);
}

std::size_t arithmetic_lines(std::string_view input)
{
    std::size_t steps = 0;
    for (std::string_view line : lines_of(input))
        for (const Op op : {Op::add, Op::sub, Op::mul, Op::div})
            steps += line == lagrange::mnemonic(op) ? 1 : 0;
    return steps;
}

void require(bool holds, const char* what, std::string_view input)
{
    if (holds)
        return;
    std::fprintf(stderr, "broken: %s\ninput (%zu bytes): %.*s\n", what, input.size(),
                 static_cast<int>(input.size()), input.data());
    std::abort();
}

} // namespace

// The fuzzer starts as the tool does, with GMP's memory functions installed.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    return lagrange::install_gmp_memory() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const std::vector<std::string_view> kArgs[] = {
        {"3", "-1/2"},
        {"--domain=integer", "3", "-2"},
        {"--domain=float", "3", "0.5"},
    };
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    constexpr std::size_t kExactSteps = 12;
    const auto& args = kArgs[arithmetic_lines(input) > kExactSteps ? 2 : data[0] % 3];

    const auto whole = lagrange::testing::run_programs(input, args, input.size() + 1);
    for (std::size_t chunk : {std::size_t{1}, std::size_t{7}}) {
        const auto cut = lagrange::testing::run_programs(input, args, chunk);
        require(cut.status == whole.status && cut.out == whole.out && cut.err == whole.err,
                "reads in pieces change the result", input);
    }

    require(whole.out.empty() || whole.out.back() == '\n', "a partial output line", input);
    const auto out_lines = lines_of(whole.out);
    require(out_lines.size() == programs_in(input), "output lines do not match programs", input);
    const std::size_t fields = args.size() - (args.size() == 3 ? 1 : 0);
    for (std::string_view line : out_lines) {
        std::size_t spaces = 0;
        for (char c : line)
            spaces += c == ' ' ? 1 : 0;
        require(spaces + 1 == fields, "an output line without one field per X", input);
    }

    for (std::string_view message : lines_of(whole.err))
        require(message.starts_with("lagrange-run: line "), "a message without its line", input);
    require(whole.status == (whole.err.empty() ? 0 : 1), "status and messages disagree", input);
    return 0;
}
