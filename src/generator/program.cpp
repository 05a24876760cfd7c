#include "generator/program.hpp"

#include <cassert>
#include <cstddef>
#include <span>
#include <string_view>

#include "generator/writer.hpp"

namespace lagrange::generator {

namespace {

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

Integer y_of(const Points& points, std::size_t i)
{
    return {points.y[i], points.y_digits[i]};
}

// The end of a piece written at `at`; debug builds hold it within the room
// the piece asked for.
char* within([[maybe_unused]] const char* at, char* end, [[maybe_unused]] std::size_t room)
{
    assert(end - at <= static_cast<std::ptrdiff_t>(room));
    return end;
}

// A program for no points: drop X and leave nothing.
constexpr std::size_t kEmptyRoom = kPop.size() + kClose.size();

char* put_empty_program(char* at)
{
    return put(put(at, kPop), kClose);
}

// A program for one point: drop X and leave the constant y.
constexpr std::size_t kConstantRoom = kPop.size() + kNumRoom + kClose.size();

char* put_constant_program(char* at, Integer y)
{
    return put(num(put(at, kPop), y), kClose);
}

// The end of a program of n >= 2 terms: drop X and add up the terms.
constexpr std::size_t end_room(std::size_t n)
{
    return kPop.size() + kAdd.size() * (n - 1) + kClose.size();
}

char* put_end(char* at, std::size_t n)
{
    return put(put_repeated(put(at, kPop), kAdd, n - 1), kClose);
}

// The factor part of every term of a case, laid out once. Term i starts
// with DUP (a running copy of X), then has a factor group for each other
// point j in turn (DUP, num(x[j]), SUB, SWP, which turns ..., X into ...,
// X - x[j], X), then POP and n - 2 MULs that fold the factors. So "DUP,
// all n groups, POP, MULs" holds the factor part of every term with one
// group cut out: term i copies what stands before group i and what stands
// after it.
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

constexpr std::size_t kGroupRoom = kDup.size() + kNumRoom + kSubSwp.size();

constexpr std::size_t factors_room(std::size_t n)
{
    return kDup.size() + n * kGroupRoom + kPop.size() + kMul.size() * (n - 2) + kSlack;
}

// Lays out the factor part of the terms of the first n points into
// `text` and `group_start`, which grow as needed.
Factors lay_out_factors(std::vector<char>& text, std::vector<std::size_t>& group_start,
                        const Points& points, std::size_t n)
{
    if (text.size() < factors_room(n))
        text.resize(factors_room(n));
    group_start.resize(n + 1);
    char* const start = text.data();
    const std::span<std::size_t> starts = group_start;
    const std::span<const std::int32_t> x = points.x;
    const std::span<const ShortDigits> x_digits = points.x_digits;
    char* at = put(start, kDup);
    for (std::size_t j = 0; j < n; ++j) {
        starts[j] = static_cast<std::size_t>(at - start);
        at = put(num(put(at, kDup), {x[j], x_digits[j]}), kSubSwp);
    }
    starts[n] = static_cast<std::size_t>(at - start);
    at = put_repeated(put(at, kPop), kMul, n - 2);
    assert(static_cast<std::size_t>(at - start) + kSlack <= text.size()); // for put_blocks
    return {start, static_cast<std::size_t>(at - start), starts.data()};
}

// Term i: y[i] times the product of (X - x[j]) over j != i, divided by
// D_i. It starts and ends with X on top, leaving the term just below it.
// Its room is that of its factors, then of the rest.
constexpr std::size_t kTermTailRoom = kSlack + kDiv.size() + kValueRoom + kMulSwp.size();

// Room for the widest denominator a case can have.
std::size_t denominator_room(const Denominators& denominators)
{
    const std::size_t most = denominators.most_digits();
    return most == 0 ? kNumRoom : num_room(most);
}

// Term i at `at`, storing nothing at or past `limit`.
char* put_term(char* at, [[maybe_unused]] const char* limit, const Factors& factors, std::size_t i,
               const Denominator& d, Integer y)
{
    at = put_blocks(at, factors.before(i));
    at = put_blocks(at, factors.after(i));
    assert(at + kSlack <= limit); // the last block may store that far
    at = d.digits.empty() ? num(at, d.negative, d.magnitude) : num(at, d.negative, d.digits);
    at = value_line(put(at, kDiv), y);
    return put(at, kMulSwp);
}

} // namespace

std::optional<std::int32_t> ProgramWriter::write(Output& out, std::int32_t count,
                                                 const Points& points)
{
    if (count < 0) {
        char* at = out.room(kEmptyRoom).data();
        out.advance(within(at, put_empty_program(at), kEmptyRoom));
        return {};
    }
    if (count == 1) {
        char* at = out.room(kConstantRoom).data();
        out.advance(within(at, put_constant_program(at, y_of(points, 0)), kConstantRoom));
        return {};
    }

    const auto n = static_cast<std::size_t>(count);
    const Factors factors = lay_out_factors(factor_text_, group_start_, points, n);
    denominators_.start(std::span(points.x).first(n));
    const std::span<const std::int32_t> y = points.y;
    const std::span<const ShortDigits> y_digits = points.y_digits;
    // Every term asks for the widest one's room, so that the output buffer
    // grows, if it must, before the case's first byte.
    const std::size_t term_room = factors.size() + kTermTailRoom + denominator_room(denominators_);
    const bool fit = denominators_.fit();
    std::optional<std::int32_t> repeated;
    std::size_t i = 0;
    try {
        for (; i < n; ++i) {
            const Denominator d = fit ? denominators_.narrow(i) : denominators_.wide(i);
            assert(d.digits.size() <= denominators_.most_digits());
            char* at = out.room(term_room).data();
            out.advance(within(at, put_term(at, at + term_room, factors, i, d, {y[i], y_digits[i]}),
                               term_room));
            if (d.magnitude == 0 && !repeated)
                repeated = points.x[i];
        }
    } catch (const std::bad_alloc&) {
        if (i == 0)
            throw; // nothing of the program is written yet
        throw ProgramCutShort();
    }
    char* at = out.room(end_room(n)).data();
    out.advance(within(at, put_end(at, n), end_room(n)));
    return repeated;
}

} // namespace lagrange::generator
