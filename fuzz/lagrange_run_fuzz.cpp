// Fuzzes lagrange-run in process, from input bytes to output bytes, and
// checks what must always hold, not only that nothing crashes:
//   - the same bytes read in whole or in small pieces, or run on two
//     threads in pieces of whole programs, give the same result;
//   - there is one output line per program, as a small model of the
//     program framing counts them, each with one field per X;
//   - every message names a line, and the status is 1 exactly when there
//     is a message;
//   - the table and the trace give the same values, the same messages and
//     the same status as the values line, laid out their way.
// The first byte picks the domain and how many X. Each step of exact
// arithmetic can double the size of a value, so inputs with many of them
// run in the float domain, where sizes are fixed.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/language.hpp"
#include "common/process_memory.hpp"
#include "machine/pieces.hpp"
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

// The fuzzer starts as the tool does, with its memory prepared.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    return lagrange::prepare_process_memory() ? 0 : 1;
}

namespace {

// Blocks of lines separated by empty ones, as the table and the trace write
// their programs.
std::vector<std::vector<std::string_view>> blocks_of(std::string_view text)
{
    std::vector<std::vector<std::string_view>> blocks(1);
    for (std::string_view line : lines_of(text)) {
        if (line.empty())
            blocks.emplace_back();
        else
            blocks.back().push_back(line);
    }
    if (blocks.back().empty())
        blocks.pop_back();
    return blocks;
}

// The fields of a line, split at its spaces.
std::vector<std::string_view> fields_of(std::string_view line)
{
    std::vector<std::string_view> fields;
    for (std::size_t at = 0;;) {
        const auto space = line.find(' ', at);
        fields.push_back(line.substr(at, space - at));
        if (space == std::string_view::npos)
            return fields;
        at = space + 1;
    }
}

// The lines of `text` in order: the messages of a run, however they were
// ordered.
std::vector<std::string_view> sorted_lines(std::string_view text)
{
    auto lines = lines_of(text);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The blocks a layout writes, one per program, checked to come with the
// values line's status and messages: the same messages in the same order,
// but for a trace, which reports each further X's faults as it runs that X
// again, after those the first X met.
std::vector<std::vector<std::string_view>>
laid_out(std::string_view input, std::vector<std::string_view> args, std::string_view option,
         const lagrange::testing::Result& values, std::string& out)
{
    args.insert(args.begin(), option);
    const auto ran = lagrange::testing::run_programs(input, args);
    const bool same_messages = option == "--trace"
                                   ? sorted_lines(ran.err) == sorted_lines(values.err)
                                   : ran.err == values.err;
    require(ran.status == values.status && same_messages, "a layout's status or messages differ",
            input);
    out = ran.out;
    auto blocks = blocks_of(out);
    require(blocks.size() == lines_of(values.out).size(), "a layout's blocks do not match programs",
            input);
    return blocks;
}

// The table has a block per program, a row per X of X and its value; the
// trace a block per program, each X's lines under its "X = x", and the
// values line last.
void check_layouts(std::string_view input, const std::vector<std::string_view>& args,
                   std::size_t width, const lagrange::testing::Result& values)
{
    const auto lines = lines_of(values.out);
    std::string table;
    const auto rows = laid_out(input, args, "--table", values, table);
    for (std::size_t p = 0; p < rows.size(); ++p) {
        const auto expected = fields_of(lines[p]);
        require(rows[p].size() == width, "a table block without a row per X", input);
        for (std::size_t k = 0; k < width; ++k) {
            const auto row = fields_of(rows[p][k]);
            require(row.size() == 2 && row[1] == expected[k], "a table row's value differs", input);
        }
    }

    std::string trace;
    const auto traced = laid_out(input, args, "--trace", values, trace);
    for (std::size_t p = 0; p < traced.size(); ++p) {
        require(traced[p].back() == lines[p], "a trace's values line differs", input);
        std::size_t headers = 0;
        for (std::string_view line : traced[p])
            headers += line.starts_with("X = ") ? 1 : 0;
        require(headers == width, "a trace without one part per X", input);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const std::vector<std::string_view> kArgs[] = {
        {"3", "-1/2", "0"},
        {"--domain=integer", "3", "-2", "0"},
        {"--domain=float", "3", "0.5", "-0"},
    };
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    constexpr std::size_t kExactSteps = 12;
    const auto& all_args = kArgs[arithmetic_lines(input) > kExactSteps ? 2 : data[0] % 3];
    const std::size_t width = 1 + data[0] / 3 % 3;
    const std::size_t options = all_args.size() - 3;
    const std::vector<std::string_view> args(all_args.begin(),
                                             all_args.begin() + static_cast<long>(options + width));

    const auto whole = lagrange::testing::run_programs(input, args, input.size() + 1);
    for (std::size_t chunk : {std::size_t{1}, std::size_t{7}}) {
        const auto cut = lagrange::testing::run_programs(input, args, chunk);
        require(cut.status == whole.status && cut.out == whole.out && cut.err == whole.err,
                "reads in pieces change the result", input);
    }

    // On two threads, each program split between them, or pieces of at
    // most 64 bytes, a longer program split, stopped by 16 bytes of
    // output: the same bytes.
    std::vector<std::string_view> threaded = args;
    threaded.insert(threaded.begin(), "--jobs=2");
    for (const lagrange::machine::PieceSizes cut :
         {lagrange::machine::PieceSizes{1, 4096, 4096, 1},
          lagrange::machine::PieceSizes{8, 64, 16, 1 << 30}}) {
        const auto ran = lagrange::testing::run_programs(input, threaded, {std::nullopt, cut});
        require(ran.status == whole.status && ran.out == whole.out && ran.err == whole.err,
                "running on two threads changes the result", input);
    }

    require(whole.out.empty() || whole.out.back() == '\n', "a partial output line", input);
    const auto out_lines = lines_of(whole.out);
    require(out_lines.size() == programs_in(input), "output lines do not match programs", input);
    for (std::string_view line : out_lines)
        require(fields_of(line).size() == width, "an output line without one field per X", input);

    for (std::string_view message : lines_of(whole.err))
        require(message.starts_with("lagrange-run: line "), "a message without its line", input);
    require(whole.status == (whole.err.empty() ? 0 : 1), "status and messages disagree", input);
    check_layouts(input, args, width, whole);
    return 0;
}
