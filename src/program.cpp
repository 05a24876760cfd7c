// lagrange: reads cases of integer points and writes, for each, a program
// for a small stack machine that leaves the value at X of the polynomial
// through the points, in Lagrange form.
//
// The machine has ten instructions, one per line. NUM v pushes the
// non-negative literal v; INV negates the top; DUP copies it; SWP exchanges
// the top two; POP drops the top; ADD, SUB, MUL and DIV replace the top two,
// a and then b on top, with a+b, a-b, a*b and a/b; END ends the program.

#include "program.hpp"

#include <bit>
#include <charconv>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "magnitude.hpp"
#include "reader.hpp"

namespace lagrange {

namespace {

// The points of the current case: point i is (x[i], y[i]). Each case
// overwrites them, and they grow only as far as the pairs actually read.
std::vector<std::int32_t> x;
std::vector<std::int32_t> y;

// ---- Instruction writer ------------------------------------------------

// The END line and the empty line that follows every program.
constexpr std::string_view kClose = "END\n\n";

void append_decimal(std::string& text, std::int64_t v)
{
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    text.append(digits, end);
}

// The machine's literals have no sign, so a negative number is written as
// its magnitude followed by INV.
void num(std::string& text, bool negative, std::string_view magnitude)
{
    text += "NUM ";
    text += magnitude;
    text += negative ? "\nINV\n" : "\n";
}

void num(std::string& text, std::int32_t v)
{
    char digits[16];
    std::int64_t magnitude = v < 0 ? -std::int64_t{v} : v;
    auto end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
    num(text, v < 0, {digits, end});
}

// The value line: v with its sign, as the literal of a single NUM line.
void value_line(std::string& text, std::int32_t v)
{
    text += "NUM ";
    append_decimal(text, v);
    text += '\n';
}

void repeat(std::string& text, std::string_view line, std::size_t times)
{
    for (; times != 0; --times)
        text += line;
}

// ---- Program layout ----------------------------------------------------

// The factor groups of the current case: for each point j in turn, DUP,
// num(x[j]), SUB, SWP, which turns ..., X into ..., X - x[j], X. Every term
// writes all the groups but its own, so they are laid out once per case
// and copied from here; group j starts at group_start[j].
std::string factor_groups;
std::vector<std::size_t> group_start;

void lay_out_factor_groups()
{
    factor_groups.clear();
    group_start.clear();
    for (std::int32_t xj : x) {
        group_start.push_back(factor_groups.size());
        factor_groups += "DUP\n";
        num(factor_groups, xj);
        factor_groups += "SUB\nSWP\n";
    }
    group_start.push_back(factor_groups.size());
}

Magnitude denominator;
std::string denominator_digits;

int bits(std::uint64_t v)
{
    return static_cast<int>(std::bit_width(v));
}

// Writes D_i, the product over j != i of (x[i] - x[j]), exactly, through
// num. Returns false when it is zero, that is, when x[i] occurs twice.
bool write_denominator(std::string& text, std::size_t i)
{
    bool negative = false;
    std::uint64_t pending = 1; // factors not yet multiplied into the magnitude
    denominator.assign(1);
    for (std::size_t j = 0; j < x.size(); ++j) {
        if (j == i)
            continue;
        std::int64_t difference = std::int64_t{x[i]} - x[j];
        if (difference == 0) {
            num(text, 0);
            return false;
        }
        negative = negative != (difference < 0);
        auto factor = static_cast<std::uint64_t>(difference < 0 ? -difference : difference);
        if (bits(pending) + bits(factor) > Magnitude::kFactorBits) {
            denominator.multiply(pending);
            pending = factor;
        } else {
            pending *= factor;
        }
    }
    denominator.multiply(pending);
    denominator_digits.clear();
    denominator.append_decimal(denominator_digits);
    num(text, negative, denominator_digits);
    return true;
}

// Term i: y[i] times the product of (X - x[j]) over j != i, divided by
// D_i. It starts and ends with X on top, leaving the term just below it.
bool write_term(std::string& text, std::size_t i)
{
    std::string_view groups = factor_groups;
    text += "DUP\n";
    text += groups.substr(0, group_start[i]);
    text += groups.substr(group_start[i + 1]);
    text += "POP\n";
    repeat(text, "MUL\n", x.size() - 2);
    bool nonzero = write_denominator(text, i);
    text += "DIV\n";
    value_line(text, y[i]);
    text += "MUL\nSWP\n";
    return nonzero;
}

// Finished text waits here and leaves in large writes. It is flushed
// between terms, so even a huge case holds little more than one term.
class Output {
public:
    static constexpr std::size_t kFlushSize = 1 << 17;

    explicit Output(Sink& sink) : sink_(sink) { text.reserve(2 * kFlushSize); }

    void flush()
    {
        if (!text.empty()) {
            sink_.write(text);
            text.clear();
        }
    }

    void flush_if_full()
    {
        if (text.size() >= kFlushSize)
            flush();
    }

    std::string text;

private:
    Sink& sink_;
};

// Writes the program for a case of `count` points, held in x and y.
// Returns an x value that occurs twice, if any.
std::optional<std::int32_t> write_program(Output& out, std::int32_t count)
{
    std::string& text = out.text;
    if (count < 0) { // no points: drop X and leave nothing
        text += "POP\n";
        text += kClose;
        return {};
    }
    if (count == 1) { // the constant y[0]
        text += "POP\n";
        num(text, y[0]);
        text += kClose;
        return {};
    }

    lay_out_factor_groups();
    std::optional<std::int32_t> repeated;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!write_term(text, i) && !repeated)
            repeated = x[i];
        out.flush_if_full();
    }
    text += "POP\n";
    repeat(text, "ADD\n", x.size() - 1);
    text += kClose;
    return repeated;
}

// ---- Case reader -------------------------------------------------------

class BadInput : public std::runtime_error {
public:
    BadInput(long line, const std::string& what)
        : std::runtime_error("line " + std::to_string(line) + ": " + what)
    {
    }
};

// What the reader expects next, named only when something goes wrong.
struct Item {
    enum class Role { count, x, y };
    Role role;
    long ordinal;            // of the case in the stream, from 1
    std::int64_t point = 0;  // from 1
    std::int32_t count = 0;

    std::string name() const
    {
        std::string in_case = "case " + std::to_string(ordinal);
        if (role == Role::count)
            return "the count of " + in_case;
        return std::string(role == Role::x ? "x" : "y") + " of point " + std::to_string(point) +
               " of " + std::to_string(count) + " in " + in_case;
    }
};

// The next token, which must be an integer.
Token expect(Reader& reader, const Item& item)
{
    Token token = reader.next();
    switch (token.kind) {
    case Token::Kind::integer:
        return token;
    case Token::Kind::end:
        throw BadInput(token.line,
                       "expected " + item.name() + ", found the end of input" +
                           (item.role == Item::Role::count ? " (a count of 0 must end it)" : ""));
    case Token::Kind::not_integer:
        throw BadInput(token.line, "expected " + item.name() + ", found " + token.quoted() +
                                       ", which is not an integer");
    case Token::Kind::out_of_range:
        break;
    }
    throw BadInput(token.line, "expected " + item.name() + ", found " + token.quoted() +
                                   ", which is outside the 32-bit range");
}

struct Case {
    std::int32_t count;
    long ordinal;
    long line; // where its count stands
};

// Reads one case into x and y. A count of 0 ends the input.
Case read_case(Reader& reader, long ordinal)
{
    Token count = expect(reader, {Item::Role::count, ordinal});
    x.clear();
    y.clear();
    for (std::int64_t point = 1; point <= count.value; ++point) {
        x.push_back(expect(reader, {Item::Role::x, ordinal, point, count.value}).value);
        y.push_back(expect(reader, {Item::Role::y, ordinal, point, count.value}).value);
    }
    return {count.value, ordinal, count.line};
}

// ---- Main loop ---------------------------------------------------------

// A diagnostic that cannot be written has nowhere else to go.
void report(Sink& err, std::string_view message)
{
    try {
        err.write("lagrange: " + std::string(message) + "\n");
    } catch (const std::system_error&) {
    }
}

void warn_repeated(Sink& err, const Case& c, std::int32_t value)
{
    report(err, "line " + std::to_string(c.line) + ": warning: case " + std::to_string(c.ordinal) +
                    " repeats x = " + std::to_string(value) + ", so its program divides by zero");
}

} // namespace

int filter(Source& in, Sink& out, Sink& err)
{
    Output output(out);
    // Programs already finished go out before the reader may block, so a
    // process at the other end of a pipe gets each answer as its case ends.
    Reader reader(in, [&output] { output.flush(); });
    try {
        for (long ordinal = 1;; ++ordinal) {
            Case c = read_case(reader, ordinal);
            if (c.count == 0)
                break;
            if (auto repeated = write_program(output, c.count))
                warn_repeated(err, c, *repeated);
            output.flush_if_full();
        }
        output.flush();
        return 0;
    } catch (const BadInput& bad) {
        // Every program finished before the fault still goes out, whole.
        try {
            output.flush();
        } catch (const std::system_error& failed) {
            report(err, failed.what());
        }
        report(err, bad.what());
        return 1;
    } catch (const std::system_error& failed) {
        report(err, failed.what());
        return 1;
    }
}

namespace {

constexpr std::string_view kUsage =
    "usage: lagrange [--help | --version] < cases > programs\n"
    "\n"
    "Reads cases of integer points from standard input and writes, for each,\n"
    "a program for a small stack machine that leaves the value at X of the\n"
    "polynomial through the points, in Lagrange form.\n"
    "\n"
    "Input: 32-bit decimal integers separated by white space. A case is a\n"
    "count n, then n pairs x y. A count of 0 ends the input; a negative\n"
    "count has no pairs.\n"
    "\n"
    "Output: one program per case, one instruction per line (NUM v, INV,\n"
    "DUP, SWP, POP, ADD, SUB, MUL, DIV), then END and an empty line. The\n"
    "program starts with X alone on the stack and leaves the value there.\n"
    "\n"
    "Exit status: 0 on success, 1 on bad input or a failed write,\n"
    "2 on a bad command line.\n";

int print(Sink& out, Sink& err, std::string_view text)
{
    try {
        out.write(text);
        return 0;
    } catch (const std::system_error& failed) {
        report(err, failed.what());
        return 1;
    }
}

} // namespace

int run(std::span<const std::string_view> args, Source& in, Sink& out, Sink& err)
{
    if (args.empty())
        return filter(in, out, err);
    if (args.front() == "--help")
        return print(out, err, kUsage);
    if (args.front() == "--version")
        return print(out, err, "lagrange " LAGRANGE_VERSION "\n");
    report(err, "unknown argument '" + std::string(args.front()) +
                    "'\nTry 'lagrange --help' for more information.");
    return 2;
}

} // namespace lagrange

int main(int argc, char* argv[])
{
    std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    lagrange::FdSource in(STDIN_FILENO);
    lagrange::FdSink out(STDOUT_FILENO);
    lagrange::FdSink err(STDERR_FILENO);
    return lagrange::run(args, in, out, err);
}
