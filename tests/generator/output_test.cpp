// The output buffer, and the layout through a buffer smaller than a term.
#include "common/output.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/diagnostics.hpp"
#include "generator/program.hpp"
#include "support/failing_sinks.hpp"
#include "support/memory_ends.hpp"

namespace {

using lagrange::Output;
using lagrange::testing::StringSink;

void put(Output& out, const std::string& text)
{
    auto room = out.room(text.size());
    ASSERT_GE(room.size(), text.size());
    std::memcpy(room.data(), text.data(), text.size());
    out.advance(room.data() + text.size());
}

TEST(Output, GrowsForAPieceLargerThanItselfAndKeepsTheOrder)
{
    StringSink sink;
    Output out(sink, 16);
    const std::string small = "0123456789";
    const std::string large(1000, 'L');
    put(out, small);
    put(out, large); // hands over the small piece, then grows
    EXPECT_EQ(sink.text, small);
    put(out, small);
    out.flush();
    EXPECT_EQ(sink.text, small + large + small);
}

// The points (i, i * i - 7) for i from -n/2, so that some x and y are
// negative and some denominators leave 32 bits.
lagrange::generator::Points points(int n)
{
    lagrange::generator::Points p;
    for (int i = 0; i < n; ++i) {
        const int x = i - n / 2;
        p.x.push_back(x * 1000);
        p.y.push_back(x * x - 7);
        p.x_digits.emplace_back();
        p.y_digits.emplace_back();
    }
    return p;
}

// A buffer smaller than every term must grow for each of them and still
// give the same text as one that holds many terms.
TEST(Output, ATinyBufferGivesTheSameProgram)
{
    for (int n : {-1, 1, 2, 40}) {
        const lagrange::generator::Points p = points(n < 0 ? 0 : n);
        StringSink roomy_sink;
        StringSink tiny_sink;
        Output roomy(roomy_sink);
        Output tiny(tiny_sink, 1);
        lagrange::generator::ProgramWriter roomy_writer;
        lagrange::generator::ProgramWriter tiny_writer;
        roomy_writer.write(roomy, n, p);
        tiny_writer.write(tiny, n, p);
        roomy.flush();
        tiny.flush();
        EXPECT_FALSE(tiny_sink.text.empty());
        EXPECT_EQ(tiny_sink.text, roomy_sink.text) << n << " points";
    }
}

// With no memory left to make a message whole, it still goes out, in
// pieces: here the first write, of the whole line, is refused.
TEST(Diagnostics, AMessageGoesOutInPiecesWhenNoneCanBeMadeWhole)
{
    lagrange::testing::OutOfMemoryAtSink err(1);
    lagrange::report(err, "lagrange", "out of memory");
    EXPECT_EQ(err.text, "lagrange: out of memory\n");
}

} // namespace
