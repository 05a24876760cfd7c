// lagrange: reads cases of integer points and writes, for each, a program
// for a small stack machine that leaves the value at X of the polynomial
// through the points, in Lagrange form.
//
// The machine has ten instructions, one per line. NUM v pushes the
// non-negative literal v; INV negates the top; DUP copies it; SWP exchanges
// the top two; POP drops the top; ADD, SUB, MUL and DIV replace the top two,
// a and then b on top, with a+b, a-b, a*b and a/b; END ends the program.

#include "program.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "decimal.hpp"
#include "diagnostics.hpp"
#include "magnitude.hpp"
#include "output.hpp"
#include "reader.hpp"

namespace lagrange {

namespace {

// The points of the current case: point i is (x[i], y[i]). Each case
// overwrites them, and they grow only as far as the pairs actually read.
std::vector<std::int32_t> x;
std::vector<std::int32_t> y;
// The digits of each x[i] and y[i] as written, where they are the number's
// own: writing a number that was read is then a copy of its text.
std::vector<ShortDigits> x_digits;
std::vector<ShortDigits> y_digits;

// ---- Instruction writer ------------------------------------------------

char* put(char* at, std::string_view text)
{
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

// Puts `times` copies of a four-byte line, each a single store.
char* put_repeated(char* at, std::string_view line, std::size_t times)
{
    for (; times != 0; --times)
        at = put(at, line.substr(0, 4));
    return at;
}

// Copies `text` in whole 16-byte blocks, two at a time, the last running
// past its end: each block is one vector move, far cheaper than a library
// call for the short runs of factor groups a term is made of. Both the
// text and the place it goes have kSlack bytes to spare after them.
constexpr std::size_t kBlock = 16;
constexpr std::size_t kSlack = 2 * kBlock;

char* put_blocks(char* at, std::string_view text)
{
    for (std::size_t done = 0; done < text.size(); done += 2 * kBlock) {
        std::memcpy(at + done, text.data() + done, kBlock);
        std::memcpy(at + done + kBlock, text.data() + done + kBlock, kBlock);
    }
    return at + text.size();
}

// The END line and the empty line that follows every program.
constexpr std::string_view kClose = "END\n\n";

// |v|, for every v: negated as unsigned, so the most negative has one too.
std::uint64_t magnitude_of(std::int64_t v)
{
    const auto bits = static_cast<std::uint64_t>(v);
    return v < 0 ? ~bits + 1 : bits;
}

// The machine's literals have no sign, so num writes a negative number as
// its magnitude followed by INV. The magnitude comes as a number or, when
// too large for one, as its decimal digits.
constexpr std::size_t kNumRoom = 4 + 20 + 5; // NUM, the digits, INV

char* num_end(char* at, bool negative)
{
    put(at, "\nINV\n"); // INV is kept only for a negative number
    return at + (negative ? 5 : 1);
}

char* num(char* at, bool negative, std::uint64_t magnitude)
{
    at = put(at, "NUM ");
    // Nearly every magnitude fits in 32 bits, which format faster.
    char* end = magnitude >> 32 == 0 ? put_decimal(at, static_cast<std::uint32_t>(magnitude))
                                     : put_decimal(at, magnitude);
    return num_end(end, negative);
}

char* num(char* at, bool negative, std::string_view magnitude)
{
    return num_end(put(put(at, "NUM "), magnitude), negative);
}

// A number that was read, from its digits where the reader kept them.
char* num(char* at, std::int32_t v, ShortDigits digits)
{
    if (digits.empty())
        return num(at, v < 0, magnitude_of(v));
    return num_end(put_digits(put(at, "NUM "), digits), v < 0);
}

// The value line: v with its sign, as the literal of a single NUM line.
constexpr std::size_t kValueRoom = 4 + 11 + 1;

char* value_line(char* at, std::int32_t v, ShortDigits digits)
{
    at = put(at, "NUM ");
    if (digits.empty()) {
        at = put_decimal(at, v);
    } else {
        *at = '-'; // kept only for a negative number
        at = put_digits(at + (v < 0 ? 1 : 0), digits);
    }
    return put(at, "\n");
}

// ---- Program layout ----------------------------------------------------

// The factor part of every term of the current case, laid out once. Term
// i starts with DUP (a running copy of X), then has a factor group for
// each other point j in turn (DUP, num(x[j]), SUB, SWP, which turns
// ..., X into ..., X - x[j], X), then POP and n - 2 MULs that fold the
// factors. So "DUP, all n groups, POP, MULs" holds the factor part of
// every term with one group cut out: term i copies what stands before
// group i and what stands after it.
class Factors {
public:
    Factors(const char* text, std::size_t size, const std::size_t* group_start)
        : text_(text), size_(size), group_start_(group_start)
    {
    }

    std::size_t size() const { return size_; }

    std::string_view before(std::size_t i) const { return {text_, group_start_[i]}; }

    std::string_view after(std::size_t i) const
    {
        return {text_ + group_start_[i + 1], size_ - group_start_[i + 1]};
    }

private:
    const char* text_;
    std::size_t size_;
    const std::size_t* group_start_; // where each group starts, and where the last ends
};

std::vector<char> factor_text;
std::vector<std::size_t> group_start;

Factors lay_out_factors()
{
    constexpr std::size_t kGroupRoom = 4 + kNumRoom + 8;
    const std::size_t n = x.size();
    const std::size_t room = 4 + n * kGroupRoom + 4 + 4 * (n - 2) + kSlack;
    if (factor_text.size() < room)
        factor_text.resize(room);
    group_start.resize(n + 1);
    char* const start = factor_text.data();
    const std::span<std::size_t> starts = group_start;
    char* at = put(start, "DUP\n");
    for (std::size_t j = 0; j < n; ++j) {
        starts[j] = static_cast<std::size_t>(at - start);
        at = put(at, "DUP\n");
        at = num(at, x[j], x_digits[j]);
        at = put(at, "SUB\nSWP\n");
    }
    starts[n] = static_cast<std::size_t>(at - start);
    at = put_repeated(put(at, "POP\n"), "MUL\n", n - 2);
    return {start, static_cast<std::size_t>(at - start), starts.data()};
}

// D_i, the product over j != i of (x[i] - x[j]): its sign, and its
// magnitude as a number when that fits in 64 bits, as it nearly always
// does, or else in decimal in `digits`. Zero is always the number 0.
struct Denominator {
    bool negative = false;
    std::uint64_t magnitude = 1;
    std::string_view digits;
};

int bits(std::uint64_t v)
{
    return static_cast<int>(std::bit_width(v));
}

Magnitude wide;
std::string wide_digits;

// D_i exactly, however large: for the cases too wide for denominator().
Denominator wide_denominator(std::size_t i)
{
    Denominator d;
    std::uint64_t pending = 1; // factors not yet multiplied into `wide`
    wide.assign(1);
    for (std::size_t j = 0; j < x.size(); ++j) {
        if (j == i)
            continue;
        std::int64_t difference = std::int64_t{x[i]} - x[j];
        if (difference == 0)
            return {false, 0, {}}; // x[i] occurs twice
        d.negative = d.negative != (difference < 0);
        std::uint64_t factor = magnitude_of(difference);
        if (bits(pending) + bits(factor) > Magnitude::kFactorBits) {
            wide.multiply(pending);
            pending = factor;
        } else {
            pending *= factor;
        }
    }
    wide.multiply(pending);
    wide_digits.clear();
    wide.append_decimal(wide_digits);
    d.digits = wide_digits;
    return d;
}

// Every D_i of the case, into `products`, in one pass over the pairs of
// points: each difference of two x values is found once and goes into
// both D_i it belongs to, with its sign for one and against it for the
// other. False if some product leaves 64 bits, as only in the widest
// cases; the products are then of no use.
std::vector<std::int64_t> products;

bool multiply_differences()
{
    const std::span<const std::int32_t> xs = x;
    products.resize(xs.size());
    const std::span<std::int64_t> d = products;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const std::int64_t xi = xs[i];
        // By row i, d[i] holds the product of x[i] - x[j] over j < i, and
        // the row multiplies in those over j > i. Row 0 has nothing before
        // it: it starts every product instead of multiplying into one.
        std::int64_t di = i == 0 ? 1 : d[i];
        for (std::size_t j = i + 1; j < xs.size(); ++j) {
            const std::int64_t difference = xi - xs[j];
            const std::int64_t dj = i == 0 ? 1 : d[j];
            if (__builtin_mul_overflow(di, difference, &di) ||
                __builtin_mul_overflow(dj, -difference, &d[j]))
                return false;
        }
        d[i] = di;
    }
    return true;
}

// D_i of a case whose products all fit.
Denominator denominator(std::size_t i)
{
    return {products[i] < 0, magnitude_of(products[i]), {}};
}

// Term i: y[i] times the product of (X - x[j]) over j != i, divided by
// D_i. It starts and ends with X on top, leaving the term just below it.
// `fit` says whether the case's denominators fit in 64 bits. Returns false
// when D_i is zero, that is, when x[i] occurs twice.
bool write_term(Output& out, const Factors& factors, std::size_t i, bool fit)
{
    const Denominator d = fit ? denominator(i) : wide_denominator(i);
    const std::size_t tail = kNumRoom + d.digits.size() + 4 + kValueRoom + 8;
    char* at = out.room(factors.size() + kSlack + tail).data();
    at = put_blocks(at, factors.before(i));
    at = put_blocks(at, factors.after(i));
    if (d.digits.empty())
        at = num(at, d.negative, d.magnitude);
    else
        at = num(at, d.negative, d.digits);
    at = put(at, "DIV\n");
    at = value_line(at, y[i], y_digits[i]);
    out.advance(put(at, "MUL\nSWP\n"));
    return d.magnitude != 0;
}

// Writes the program for a case of `count` points, held in x and y.
// Returns an x value that occurs twice, if any.
std::optional<std::int32_t> write_program(Output& out, std::int32_t count)
{
    if (count < 0) { // no points: drop X and leave nothing
        char* at = out.room(16).data();
        out.advance(put(put(at, "POP\n"), kClose));
        return {};
    }
    if (count == 1) { // the constant y[0]
        char* at = out.room(4 + kNumRoom + kClose.size()).data();
        out.advance(put(num(put(at, "POP\n"), y[0], y_digits[0]), kClose));
        return {};
    }

    const Factors factors = lay_out_factors();
    const bool fit = multiply_differences();
    std::optional<std::int32_t> repeated;
    const std::size_t n = x.size();
    for (std::size_t i = 0; i < n; ++i)
        if (!write_term(out, factors, i, fit) && !repeated)
            repeated = x[i];
    char* at = out.room(4 + 4 * (n - 1) + kClose.size()).data();
    at = put_repeated(put(at, "POP\n"), "ADD\n", n - 1);
    out.advance(put(at, kClose));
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
    long ordinal;           // of the case in the stream, from 1
    std::int64_t point = 0; // from 1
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

[[noreturn]] void refuse(const Reader& reader, const Token& token, const Item& item)
{
    std::string expected = "expected " + item.name() + ", found ";
    if (token.kind == Token::Kind::end)
        throw BadInput(token.line,
                       expected + "the end of input" +
                           (item.role == Item::Role::count ? " (a count of 0 must end it)" : ""));
    throw BadInput(token.line, expected + reader.quoted() +
                                   (token.kind == Token::Kind::out_of_range
                                        ? ", which is outside the 32-bit range"
                                        : ", which is not an integer"));
}

// The next integer read the long way, refused with a message naming
// `item` if it is not an integer at all.
Integer expect_slowly(Reader& reader, const Item& item)
{
    Token token = reader.next();
    if (token.kind != Token::Kind::integer)
        refuse(reader, token, item);
    return {token.value, {}};
}

// The next integer, which must be there: read in place if it can be, the
// long way if not. Inline, as it runs for every number of the input; the
// item it stands for is named only on the long way, so that the usual
// way does not even build its description.
inline Integer expect(Reader& reader, Item::Role role, long ordinal, std::int64_t point = 0,
                      std::int32_t count = 0)
{
    Integer integer;
    if (reader.next_integer(integer))
        return integer;
    return expect_slowly(reader, {role, ordinal, point, count});
}

struct Case {
    std::int32_t count;
    long ordinal;
    long line; // where its count stands
};

// Room for the points of a case is made only a bounded step ahead of the
// points read, so that a vast count with nothing behind it costs nothing.
constexpr std::size_t kPointsAhead = 1024;

void make_room_for(std::size_t points, std::size_t wanted)
{
    std::size_t size = std::min(wanted, points + std::max(points, kPointsAhead));
    if (x.size() == size)
        return;
    x.resize(size);
    y.resize(size);
    x_digits.resize(size);
    y_digits.resize(size);
}

// Reads one case into x and y. A count of 0 ends the input.
Case read_case(Reader& reader, long ordinal)
{
    std::int32_t count = expect(reader, Item::Role::count, ordinal).value;
    long line = reader.line();
    const auto wanted = static_cast<std::size_t>(std::max(count, 0));
    std::size_t i = 0;
    do {
        make_room_for(i, wanted);
        // Local views keep the tables' places in registers for the loop.
        const std::span<std::int32_t> xs = x, ys = y;
        const std::span<ShortDigits> xs_digits = x_digits, ys_digits = y_digits;
        for (; i < xs.size(); ++i) {
            auto point = static_cast<std::int64_t>(i) + 1;
            Integer xi = expect(reader, Item::Role::x, ordinal, point, count);
            Integer yi = expect(reader, Item::Role::y, ordinal, point, count);
            xs[i] = xi.value;
            xs_digits[i] = xi.digits;
            ys[i] = yi.value;
            ys_digits[i] = yi.digits;
        }
    } while (i < wanted);
    return {count, ordinal, line};
}

// ---- Main loop ---------------------------------------------------------

void report(Sink& err, std::string_view message)
{
    lagrange::report(err, "lagrange", message);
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

    // After bad input, or memory running out, every program finished
    // before the fault still goes out, whole; then the fault is reported.
    auto fail = [&](std::string_view why) {
        try {
            output.flush();
        } catch (const std::system_error& failed) {
            report(err, failed.what());
        }
        report(err, why);
        return 1;
    };
    try {
        for (long ordinal = 1;; ++ordinal) {
            Case c = read_case(reader, ordinal);
            if (c.count == 0)
                break;
            if (auto repeated = write_program(output, c.count))
                warn_repeated(err, c, *repeated);
        }
        output.flush();
        return 0;
    } catch (const BadInput& bad) {
        return fail(bad.what());
    } catch (const std::bad_alloc&) {
        return fail("out of memory");
    } catch (const std::system_error& failed) {
        report(err, failed.what()); // the output or the input itself failed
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
