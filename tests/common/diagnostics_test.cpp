// Messages on standard error: whole when they can be, in pieces when no
// memory is left, and after whatever output was finished before the fault.
#include "common/diagnostics.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "common/output.hpp"
#include "support/failing_sinks.hpp"
#include "support/memory_ends.hpp"

namespace {

using lagrange::testing::StringSink;

// With no memory left to make a message whole, it still goes out, in
// pieces: here the first write, of the whole line, is refused.
TEST(Diagnostics, AMessageGoesOutInPiecesWhenNoneCanBeMadeWhole)
{
    lagrange::testing::OutOfMemoryAtSink err(1);
    lagrange::report(err, "lagrange", "out of memory");
    EXPECT_EQ(err.text, "lagrange: out of memory\n");
}

// A run that fails hands on what it finished, then says why; a write that
// fails on the way is reported before the reason the run ended.
TEST(Diagnostics, AFailedRunFlushesThenReports)
{
    StringSink out;
    StringSink err;
    lagrange::Output output(out);
    auto room = output.room(5);
    std::memcpy(room.data(), "done\n", 5);
    output.advance(room.data() + 5);
    EXPECT_EQ(lagrange::flush_and_report(output, err, "lagrange", "line 3: bad"), 1);
    EXPECT_EQ(out.text, "done\n");
    EXPECT_EQ(err.text, "lagrange: line 3: bad\n");

    lagrange::testing::FullDiskSink full;
    StringSink full_err;
    lagrange::Output lost(full);
    room = lost.room(5);
    std::memcpy(room.data(), "done\n", 5);
    lost.advance(room.data() + 5);
    EXPECT_EQ(lagrange::flush_and_report(lost, full_err, "lagrange", "line 3: bad"), 1);
    EXPECT_EQ(full_err.text, "lagrange: write error: " + std::string(std::strerror(ENOSPC)) +
                                 "\nlagrange: line 3: bad\n");
}

TEST(Diagnostics, AUsageThatCannotBeWrittenIsReported)
{
    StringSink out;
    StringSink err;
    EXPECT_EQ(lagrange::write_or_report(out, err, "lagrange-run", "usage\n"), 0);
    EXPECT_EQ(out.text, "usage\n");
    EXPECT_EQ(err.text, "");
    lagrange::testing::FullDiskSink full;
    EXPECT_EQ(lagrange::write_or_report(full, err, "lagrange-run", "usage\n"), 1);
    EXPECT_EQ(err.text, "lagrange-run: write error: " + std::string(std::strerror(ENOSPC)) + "\n");
}

} // namespace
