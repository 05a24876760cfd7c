// The output buffer: pieces larger than itself, and text that leaves
// whole or not at all.
#include "common/output.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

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

// Text begun whole stays behind every flush, the one a growing buffer
// makes included, until it is ended; then it leaves in its place.
TEST(Output, WholeTextLeavesOnlyOnceEnded)
{
    StringSink sink;
    Output out(sink, 16);
    put(out, "done\n");
    out.begin_whole();
    put(out, "half");
    out.flush();
    EXPECT_EQ(sink.text, "done\n");
    const std::string large(100, 'L');
    put(out, large); // flushes, then grows with "half" kept
    EXPECT_EQ(sink.text, "done\n");
    put(out, "\n");
    out.flush();
    EXPECT_EQ(sink.text, "done\n");
    out.end_whole();
    put(out, "next");
    out.flush();
    EXPECT_EQ(sink.text, "done\nhalf" + large + "\nnext");
}

// A whole piece put a byte at a time grows the buffer by doubling it, so
// that a line of many values costs time in step with its length: growing
// by each byte moved all the piece at every put.
TEST(Output, AWholePiecePutInSmallPartsDoublesTheBuffer)
{
    StringSink sink;
    Output out(sink, 16);
    out.begin_whole();
    std::string expected;
    int buffers = 1;
    const char* last = out.room(1).data();
    for (int k = 0; k < 100000; ++k) {
        const std::string byte(1, static_cast<char>('a' + k % 26));
        put(out, byte);
        expected += byte;
        const char* at = out.room(1).data();
        buffers += at != last + 1 ? 1 : 0;
        last = at;
    }
    out.end_whole();
    out.flush();
    EXPECT_EQ(sink.text, expected);
    EXPECT_LE(buffers, 16); // 16 bytes doubled 13 times hold 131,072
}

} // namespace
