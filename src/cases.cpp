#include "cases.hpp"

#include <algorithm>
#include <cstddef>
#include <span>

namespace lagrange {

BadInput::BadInput(long line, const std::string& what)
    : std::runtime_error("line " + std::to_string(line) + ": " + what)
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

// Room for the points of a case is made only a bounded step ahead of the
// points read, so that a vast count with nothing behind it costs nothing.
constexpr std::size_t kPointsAhead = 1024;

void make_room_for(Points& points, std::size_t read, std::size_t wanted)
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
        make_room_for(points, i, wanted);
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

} // namespace lagrange
