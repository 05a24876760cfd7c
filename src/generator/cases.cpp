#include "generator/cases.hpp"

#include <algorithm>
#include <cstddef>
#include <span>

#include "generator/messages.hpp"

namespace lagrange::generator {

BadInput::BadInput(long line, const std::string& what)
    : std::runtime_error(messages::at_line(line, what))
{
}

namespace {

// What the reader expects next, named only when something goes wrong.
struct Item {
    enum class Role { count, x, y };
    Role role;
    long ordinal;           // of the case in the stream, from 1
    std::int64_t point = 0; // from 1
    std::int32_t count = 0;

    std::string name() const
    {
        if (role == Role::count)
            return messages::count_of_case(ordinal);
        return messages::point_of_case(role == Role::x ? "x" : "y", point, count, ordinal);
    }
};

[[noreturn]] void refuse(const Reader& reader, const Token& token, const Item& item)
{
    const std::string what = item.name();
    if (token.kind == Token::Kind::end)
        throw BadInput(token.line, messages::end_of_input(what, item.role == Item::Role::count));
    if (token.kind == Token::Kind::out_of_range)
        throw BadInput(token.line, messages::outside_the_range(what, reader.quoted()));
    throw BadInput(token.line, messages::not_an_integer(what, reader.quoted()));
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

// The space for the points of a case grows only a bounded step ahead of
// the points read, so that a vast count with nothing behind it costs nothing.
constexpr std::size_t kPointsAhead = 1024;

void reserve_for(Points& points, std::size_t read, std::size_t wanted)
{
    std::size_t size = std::min(wanted, read + std::max(read, kPointsAhead));
    if (points.x.size() == size)
        return;
    points.x.resize(size);
    points.y.resize(size);
    points.x_digits.resize(size);
    points.y_digits.resize(size);
}

} // namespace

Case read_case(Reader& reader, long ordinal, Points& points)
{
    std::int32_t count = expect(reader, Item::Role::count, ordinal).value;
    long line = reader.line();
    const auto wanted = static_cast<std::size_t>(std::max(count, 0));
    std::size_t i = 0;
    do {
        reserve_for(points, i, wanted);
        // Local views keep the tables' places in registers for the loop.
        const std::span<std::int32_t> xs = points.x, ys = points.y;
        const std::span<ShortDigits> xs_digits = points.x_digits, ys_digits = points.y_digits;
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

} // namespace lagrange::generator
