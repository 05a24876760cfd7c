// FILE operands, in process: each is read in turn as a stream of cases of
// its own, "-" is standard input, and one that fails ends alone.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/files.hpp"
#include "common/messages.hpp"
#include "generator/tool.hpp"
#include "support/harness.hpp"
#include "support/memory_ends.hpp"
#include "support/usage.hpp"

namespace {

using lagrange::testing::MemorySource;
using lagrange::testing::StringSink;

// The program of the one-point case "1 0 v".
std::string program(int v)
{
    return "POP\nNUM " + std::to_string(v) + "\nEND\n\n";
}

// A file as the fake `open` serves it: its bytes, or the errno with which
// it cannot be opened, or the one with which it cannot be read.
struct File {
    std::string bytes;
    int open_error = 0;
    int read_error = 0;
};

class Unreadable final : public lagrange::Source {
public:
    explicit Unreadable(int error) : error_(error) {}
    std::size_t read(std::span<char>) override
    {
        throw lagrange::ReadError(error_, std::generic_category(), lagrange::messages::kReadError);
    }

private:
    int error_;
};

// Serves files from memory by name; any other name does not exist. Keeps
// the names opened, in order.
class Files {
public:
    explicit Files(std::map<std::string, File, std::less<>> files) : files_(std::move(files)) {}

    lagrange::Open opener()
    {
        return [this](std::string_view name) -> std::unique_ptr<lagrange::Source> {
            opened.emplace_back(name);
            const auto found = files_.find(name);
            const int error = found == files_.end() ? ENOENT : found->second.open_error;
            if (error != 0)
                throw std::system_error(error, std::generic_category());
            if (found->second.read_error != 0)
                return std::make_unique<Unreadable>(found->second.read_error);
            return std::make_unique<MemorySource>(found->second.bytes);
        };
    }

    std::vector<std::string> opened;

private:
    std::map<std::string, File, std::less<>> files_;
};

// Two cases, the second of which repeats x = 0: it is on line 3.
constexpr std::string_view kRepeats = "1 0 4\n\n2 0 1\n0 0\n0";

// Each file comes in one read. One that ends in white space after its
// final count needs no second read, so the programs it leaves in the
// output are written only when the next operand is read.
Files standard_files()
{
    return Files({
        {"one", {"1 0 1\n0\n"}},
        {"two", {"1 0 2\n0\n"}},
        {"--help", {"1 0 5 0"}},
        {"bad", {"1 0 4\n1 0 x\n0"}},
        {"short", {"1 0 4\n"}},
        {"repeats", {std::string(kRepeats)}},
        {"denied", {"1 0 4 0", EACCES}},
        {"unreadable", {"", 0, EIO}},
    });
}

struct Result {
    int status;
    std::string out;
    std::string err;
};

// With the output in `out`, not in the result.
Result run_with(Files& files, std::vector<std::string_view> args, lagrange::Source& in,
                lagrange::Sink& out)
{
    StringSink err;
    const int status = lagrange::generator::tool(args, in, out, err, files.opener());
    return {status, "", std::move(err.text)};
}

Result run_with(Files& files, std::vector<std::string_view> args, std::string_view input = "")
{
    MemorySource in(input);
    StringSink out;
    Result result = run_with(files, std::move(args), in, out);
    result.out = std::move(out.text);
    return result;
}

TEST(Operands, EachIsReadInTurnAndDashIsStandardInput)
{
    const struct {
        std::vector<std::string_view> args;
        std::string out;
    } cases[] = {
        {{}, program(3)},
        {{"one", "two"}, program(1) + program(2)},
        {{"two", "one"}, program(2) + program(1)},
        {{"one", "one"}, program(1) + program(1)},
        {{"one", "-", "two"}, program(1) + program(3) + program(2)},
        {{"--", "-"}, program(3)},
        {{"--", "--help"}, program(5)},
        {{"--", "one", "--help"}, program(1) + program(5)},
    };
    for (const auto& c : cases) {
        Files files = standard_files();
        const Result result = run_with(files, c.args, "1 0 3 0");
        EXPECT_EQ(result.status, 0) << testing::PrintToString(c.args) << result.err;
        EXPECT_EQ(result.out, c.out) << testing::PrintToString(c.args);
        EXPECT_EQ(result.err, "") << testing::PrintToString(c.args);
    }
}

// Like a missing file, bad input ends only its own file, after the programs
// of its finished cases; the next file is still read and the status is 1.
TEST(Operands, OneThatFailsEndsAloneAndSaysWhich)
{
    const std::string not_an_integer =
        "line 2: expected y of point 1 of 1 in case 2, found 'x', which is not an integer\n";
    const struct {
        std::vector<std::string_view> args;
        std::string out;
        std::string err;
        int status;
    } cases[] = {
        {{"one", "missing", "two"},
         program(1) + program(2),
         "lagrange: missing: No such file or directory\n",
         1},
        {{"denied", "two"}, program(2), "lagrange: denied: Permission denied\n", 1},
        {{"unreadable", "two"},
         program(2),
         "lagrange: unreadable: read error: Input/output error\n",
         1},
        {{"bad", "two"}, program(4) + program(2), "lagrange: bad: " + not_an_integer, 1},
        {{"short", "two"},
         program(4) + program(2),
         "lagrange: short: line 1: expected the count of case 2, found the end of input (a count "
         "of 0 must end it)\n",
         1},
        {{"two", "repeats"},
         program(2) + lagrange::testing::run_tool(kRepeats).out,
         "lagrange: repeats: line 3: warning: case 2 repeats x = 0, so its program divides by "
         "zero\n",
         0},
        // Standard input among operands is named as given; alone, for
        // want of any operand, it is named by none.
        {{"-", "two"}, program(4) + program(2), "lagrange: -: " + not_an_integer, 1},
        {{"--", "-"}, program(4), "lagrange: -: " + not_an_integer, 1},
        {{}, program(4), "lagrange: " + not_an_integer, 1},
    };
    for (const auto& c : cases) {
        Files files = standard_files();
        const Result result = run_with(files, c.args, "1 0 4\n1 0 x\n0");
        EXPECT_EQ(result.status, c.status) << testing::PrintToString(c.args);
        EXPECT_EQ(result.out, c.out) << testing::PrintToString(c.args);
        EXPECT_EQ(result.err, c.err) << testing::PrintToString(c.args);
    }
}

// A plain name shows as it is; any other whole, quoted as a token is, so
// that the message stays on one line and no name reads as another.
TEST(Operands, AMessageShowsANameAsItIsOnlyWhenItIsPlain)
{
    const std::string long_name = std::string(40, 'd') + "\n";
    const struct {
        std::string_view name;
        std::string shown;
    } cases[] = {
        {"cases.txt", "cases.txt"},
        {"my cases/run 2.txt", "my cases/run 2.txt"},
        {"a\nb", "'a\\x0ab'"},
        {"\x1b[31mred", "'\\x1b[31mred'"},
        {"it's", "'it\\x27s'"},
        {"back\\slash", "'back\\x5cslash'"},
        {"caf\xc3\xa9", "'caf\\xc3\\xa9'"},
        {"", "''"},
        {long_name, "'" + std::string(40, 'd') + "\\x0a'"},
    };
    for (const auto& c : cases) {
        Files files({});
        const Result result = run_with(files, {"--", c.name});
        EXPECT_EQ(result.status, 1) << c.shown;
        EXPECT_EQ(result.err, "lagrange: " + c.shown + ": No such file or directory\n");
    }
}

// Standard input that cannot seek, as a pipe.
class Unseekable final : public lagrange::Source {
public:
    explicit Unseekable(std::string_view bytes) : bytes_(bytes) {}
    std::size_t read(std::span<char> into) override { return bytes_.read(into); }

private:
    MemorySource bytes_;
};

// Each "-" reads standard input as its next reader would: just past the
// last final count when it can seek, its lines counted from there (the
// line feed after that count is its first byte); from a pipe, without what
// the last "-" read ahead, here all of it.
TEST(Operands, EachDashReadsStandardInputAsItsNextReaderWould)
{
    const std::string_view good = "1 0 5\n0\n1 0 6\n0\n";
    const std::string_view bad = "1 0 5\n0\n1 0 x\n0\n";
    const std::size_t whole = std::numeric_limits<std::size_t>::max();
    const struct {
        std::string_view input;
        std::size_t chunk; // 0 for a pipe that hands over all at once
        std::string out;
        std::string err;
    } cases[] = {
        {good, 1, program(5) + program(1) + program(6), ""},
        {good, 4, program(5) + program(1) + program(6), ""},
        {good, whole, program(5) + program(1) + program(6), ""},
        {bad, 4, program(5) + program(1),
         "lagrange: -: line 2: expected y of point 1 of 1 in case 1, found 'x', which is not "
         "an integer\n"},
        {good, 0, program(5) + program(1),
         "lagrange: -: line 1: expected the count of case 1, found the end of input (a count of "
         "0 must end it)\n"},
    };
    for (const auto& c : cases) {
        Files files = standard_files();
        MemorySource seekable(c.input, c.chunk);
        Unseekable pipe(c.input);
        StringSink out;
        lagrange::Source& in = c.chunk == 0 ? static_cast<lagrange::Source&>(pipe) : seekable;
        const Result result = run_with(files, {"-", "one", "-"}, in, out);
        EXPECT_EQ(out.text, c.out) << c.input << " in reads of " << c.chunk;
        EXPECT_EQ(result.err, c.err) << c.input << " in reads of " << c.chunk;
    }
}

// A seekable standard input is left just past the last final count read
// from it, whatever files come before or after; it is not read at all when
// no operand names it, and one whose cases are refused is left where the
// reading stopped, as when it is the only input: here, after the read of
// two bytes that holds the space ending the bad token.
TEST(Operands, StandardInputIsLeftJustPastItsLastFinalCount)
{
    const std::string_view two_streams = "1 0 5 0\n1 0 6 0 rest";
    const struct {
        std::vector<std::string_view> args;
        std::string_view input;
        std::string_view rest;
    } cases[] = {
        {{"-", "one"}, two_streams, "\n1 0 6 0 rest"},
        {{"one", "-", "-", "bad"}, two_streams, " rest"},
        {{"one"}, two_streams, two_streams},
        {{"-", "-"}, "1 0 5 0 x 1 0 6 0", " 0 6 0"},
    };
    for (const auto& c : cases) {
        Files files = standard_files();
        MemorySource in(c.input, 2);
        StringSink out;
        run_with(files, c.args, in, out);
        EXPECT_EQ(in.rest(), c.rest) << testing::PrintToString(c.args);
    }
}

// Fails its first write as `Failure` says, and takes the others.
template <class Failure>
class FailsFirstWrite final : public lagrange::Sink {
public:
    void write(std::string_view bytes) override
    {
        if (!failed_) {
            failed_ = true;
            throw Failure();
        }
        text.append(bytes);
    }
    std::string text;

private:
    bool failed_ = false;
};

struct NoSpace : std::system_error {
    NoSpace() : std::system_error(ENOSPC, std::generic_category(), lagrange::messages::kWriteError)
    {
    }
};

// A failed write, or memory running out, ends the whole run: no operand
// after the one being read is opened.
TEST(Operands, AFailedWriteOrMemoryRunningOutEndsTheRun)
{
    const std::string no_space = "lagrange: write error: No space left on device\n";
    const struct {
        std::vector<std::string_view> args;
        bool out_of_memory;
        std::string err;
        std::vector<std::string> opened;
    } cases[] = {
        {{"one", "two", "one"}, false, no_space, {"one", "two"}},
        {{"one", "missing", "two"},
         false,
         no_space + "lagrange: missing: No such file or directory\n",
         {"one", "missing"}},
        {{"bad", "two"},
         false,
         no_space + "lagrange: bad: line 2: expected y of point 1 of 1 in case 2, found 'x', "
                    "which is not an integer\n",
         {"bad"}},
        {{"one", "two", "one"}, true, "lagrange: out of memory\n", {"one", "two"}},
    };
    for (const auto& c : cases) {
        Files files = standard_files();
        MemorySource in("");
        FailsFirstWrite<NoSpace> full;
        FailsFirstWrite<std::bad_alloc> no_memory;
        lagrange::Sink& out = c.out_of_memory ? static_cast<lagrange::Sink&>(no_memory) : full;
        const Result result = run_with(files, c.args, in, out);
        EXPECT_EQ(result.status, 1) << testing::PrintToString(c.args);
        EXPECT_EQ(result.err, c.err) << testing::PrintToString(c.args);
        EXPECT_EQ(files.opened, c.opened) << testing::PrintToString(c.args);
    }
}

// Options stand anywhere before "--"; one not known ends the run before
// any file is opened, and --help or --version opens none either.
TEST(Operands, OptionsAreReadBeforeAnyFileIsOpened)
{
    const struct {
        std::vector<std::string_view> args;
        int status;
    } cases[] = {
        {{"one", "-x"}, 2},
        {{"one", "--helpme", "--help"}, 2},
        {{"one", "--help"}, 0},
        {{"missing", "--version"}, 0},
    };
    for (const auto& c : cases) {
        Files files = standard_files();
        const Result result = run_with(files, c.args);
        EXPECT_EQ(result.status, c.status) << testing::PrintToString(c.args);
        EXPECT_TRUE(files.opened.empty()) << testing::PrintToString(c.args);
        EXPECT_EQ(result.out.empty(), c.status == 2) << testing::PrintToString(c.args);
    }
}

// The usage line names each option lagrange takes, --help, --version and
// --progress, and no other.
TEST(Help, TheUsageLineNamesEachOptionTakenAndNoOther)
{
    Files files = standard_files();
    const Result help = run_with(files, {"--help"});
    EXPECT_EQ(lagrange::testing::options_named(help.out),
              lagrange::testing::options_taken(lagrange::generator::options()))
        << help.out;
}

} // namespace
