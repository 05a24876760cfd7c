// Fuzzes the whole path from input bytes to output bytes, in process, and
// checks what must always hold, not only that nothing crashes:
//   - the same bytes read in whole or in small pieces give the same result;
//   - the output is a run of whole programs, each ended by END and an
//     empty line, one for every case read in full, and nothing of a case
//     that was refused;
//   - every program is made of instructions, never takes more values than
//     its stack holds, leaves END one value (none for no points) and grows
//     its stack by two values a point;
//   - the status and the messages say what happened.
// A small model of the input grammar, written apart from the tool, says
// what the cases are.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/process_memory.hpp"
#include "support/harness.hpp"
#include "support/stack_effect.hpp"

namespace {

struct Case {
    std::int64_t count;
    std::vector<std::int64_t> x, y;
};

struct Model {
    std::vector<Case> cases; // those read in full
    bool ok = false;         // whether the final 0 was reached
};

bool white(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A token as "%d" would take it, whole: sign, digits, in 32-bit range.
std::optional<std::int64_t> integer(std::string_view token)
{
    bool negative = !token.empty() && token[0] == '-';
    if (!token.empty() && (token[0] == '-' || token[0] == '+'))
        token.remove_prefix(1);
    if (token.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : token) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > 2147483648)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > 2147483647)
        return std::nullopt;
    return value;
}

Model model(std::string_view input)
{
    std::vector<std::string_view> tokens;
    for (std::size_t at = 0; at < input.size();) {
        while (at < input.size() && white(input[at]))
            ++at;
        std::size_t start = at;
        while (at < input.size() && !white(input[at]))
            ++at;
        if (at > start)
            tokens.push_back(input.substr(start, at - start));
    }
    Model m;
    std::size_t next = 0;
    auto take = [&]() -> std::optional<std::int64_t> {
        return next < tokens.size() ? integer(tokens[next++]) : std::nullopt;
    };
    for (;;) {
        auto count = take();
        if (!count)
            return m;
        if (*count == 0) {
            m.ok = true;
            return m;
        }
        Case c{*count, {}, {}};
        for (std::int64_t i = 0; i < *count; ++i) {
            auto x = take();
            if (!x)
                return m;
            auto y = take();
            if (!y)
                return m;
            c.x.push_back(*x);
            c.y.push_back(*y);
        }
        m.cases.push_back(std::move(c));
    }
}

void check(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "lagrange_fuzz: %s\n", what);
        std::abort();
    }
}

} // namespace

// The fuzzer starts as the tool does, with its memory prepared.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    return lagrange::prepare_process_memory() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    Model m = model(input);

    // Huge cases only take time; the checks gain nothing from them.
    std::size_t lines = 0; // some six lines for each pair of points
    for (const Case& c : m.cases)
        lines += 6 * c.x.size() * c.x.size();
    if (lines > 200'000)
        return 0;

    const auto whole = lagrange::testing::run_tool(input, {}, size + 1);
    const auto pieces = lagrange::testing::run_tool(input, {}, size == 0 ? 1 : 1 + data[0] % 7);
    check(whole.status == pieces.status && whole.out == pieces.out && whole.err == pieces.err,
          "the result depends on how the input is cut into reads");

    check(whole.status == (m.ok ? 0 : 1), "wrong exit status");
    std::string_view out = whole.out;
    for (const Case& c : m.cases) {
        auto end = out.find("END\n\n");
        check(end != std::string_view::npos, "a finished case has no whole program");
        const auto effect = lagrange::testing::stack_effect(out.substr(0, end + 5));
        out.remove_prefix(end + 5);
        check(effect.well_formed, "a line that is no instruction, or takes values the stack lacks");
        check(effect.at_end == (c.x.empty() ? 0U : 1U), "END finds the wrong number of values");
        check(effect.deepest == (c.x.size() < 2 ? 1 : 2 * c.x.size() + 1),
              "a program's stack grows other than by two values a point");
    }
    check(out.empty(), "output beyond the programs of the finished cases");

    if (!m.ok) {
        auto last = whole.err.rfind("lagrange: ");
        check(last != std::string::npos && whole.err.compare(last, 15, "lagrange: line ") == 0 &&
                  whole.err.find("expected", last) != std::string::npos && whole.err.back() == '\n',
              "bad input without its message");
    } else {
        for (std::size_t at = 0; at < whole.err.size();) {
            std::size_t eol = whole.err.find('\n', at);
            check(eol != std::string::npos &&
                      whole.err.substr(at, eol - at).find("warning: case ") != std::string::npos,
                  "a message other than a warning on success");
            at = eol + 1;
        }
    }
    return 0;
}
