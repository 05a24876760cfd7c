// X read from a file (--x-from): after the operands, separated by any
// white space, in every layout, and each bad one refused with the file and
// its line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/quote.hpp"
#include "support/files.hpp"
#include "support/harness.hpp"

namespace {

using lagrange::testing::run_programs;
using lagrange::testing::Scratch;

const std::string kSquare = "DUP\nMUL\nEND\n\n";
const std::string kTry = "\nTry 'lagrange-run --help' for more information.\n";
const std::string kStandardInput =
    "\nlagrange-run reads its programs on standard input: lagrange-run X... < programs";

// Writes `bytes` to the file `name` of `scratch` and gives its path.
std::string file_of(const Scratch& scratch, const char* name, const std::string& bytes)
{
    std::string path = (scratch / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// The operands come first, then the file's words, whatever white space
// parts them: CRLF line ends, tabs, form feeds, empty lines, no final line
// feed. Each layout shows them so, the trace with each X as written.
TEST(XFromFile, FollowsTheOperandsInEveryLayout)
{
    const Scratch scratch;
    const std::string xs = file_of(scratch, "xs", "3\r\n 1/2\t-4\n\n\v\f2.5e0");
    const std::string option = "--x-from=" + xs;
    const std::vector<std::string> written = {"7", "-1", "3", "1/2", "-4", "2.5e0"};
    const std::vector<std::string> held = {"7", "-1", "3", "1/2", "-4", "5/2"};
    const std::vector<std::string> squares = {"49", "1", "9", "1/4", "16", "25/4"};
    std::string values;
    std::string table;
    std::string trace;
    for (std::size_t k = 0; k < written.size(); ++k) {
        values += (k > 0 ? " " : "") + squares[k];
        table += held[k] + " " + squares[k] + "\n";
        trace += "X = " + written[k] + "\n1 DUP | " + held[k] + " " + held[k] + "\n2 MUL | " +
                 squares[k] + "\n3 END | " + squares[k] + "\n";
    }
    const struct {
        std::vector<std::string_view> args;
        std::string out;
    } rows[] = {
        {{"7", option, "-1"}, values + "\n"},
        {{"--table", "7", "-1", "--x-from", xs}, table},
        {{"7", "-1", "--trace", option}, trace + values + "\n"},
    };
    for (const auto& row : rows) {
        const auto ran = run_programs(kSquare, row.args);
        EXPECT_EQ(ran.status, 0) << ran.err;
        EXPECT_EQ(ran.err, "");
        EXPECT_EQ(ran.out, row.out) << row.args.front();
    }
}

// A fault at an X of the file names it as written, in every layout.
TEST(XFromFile, AFaultNamesTheXAsWritten)
{
    const Scratch scratch;
    const std::string option = "--x-from=" + file_of(scratch, "xs", "2\n0/7\n");
    const std::string reciprocal = "NUM 1\nSWP\nDIV\nEND\n\n";
    const std::string fault = "lagrange-run: line 3: DIV by zero at X = 0/7\n";
    const struct {
        std::vector<std::string_view> args;
        std::string out;
    } rows[] = {
        {{option}, "1/2 error\n"},
        {{"--table", option}, "2 1/2\n0 error\n"},
        {{"--trace", option},
         "X = 2\n1 NUM 1 | 2 1\n2 SWP | 1 2\n3 DIV | 1/2\n4 END | 1/2\n"
         "X = 0/7\n1 NUM 1 | 0 1\n2 SWP | 1 0\n3 error: DIV by zero at X = 0/7\n4 END | error\n"
         "1/2 error\n"},
    };
    for (const auto& row : rows) {
        const auto ran = run_programs(reciprocal, row.args);
        EXPECT_EQ(ran.status, 1);
        EXPECT_EQ(ran.err, fault);
        EXPECT_EQ(ran.out, row.out) << row.args.front();
    }
}

// Each X the file cannot give is a mistake of the command line, as a bad
// operand is, named with the file and, for a word of it, its line: only a
// line feed ends a line. Nothing runs, and nothing goes to standard output.
TEST(XFromFile, RefusesWhatTheFileCannotGiveWithItsLine)
{
    const Scratch scratch;
    const std::string bad = file_of(scratch, "bad", "1 2\r\n3\n4 x5 6\n");
    const std::string half = file_of(scratch, "half", "4\n\n1/2\n");
    const std::string programs = file_of(scratch, "programs", kSquare);
    const std::string zero = file_of(scratch, "zero", "1\r2/0\n");
    const std::string empty = file_of(scratch, "empty", "");
    const std::string blank = file_of(scratch, "blank", " \r\n\t\n");
    const std::string odd = file_of(scratch, "odd\nname", "1 y\n");
    const std::string named = file_of(scratch, "named", programs + "\n");
    const std::string missing = (scratch / "missing").string();
    const std::string folder = (scratch / "").string();
    const struct {
        std::vector<std::string_view> args;
        std::string message;
    } rows[] = {
        {{"--x-from", bad}, bad + ": line 3: malformed X 'x5' for the rational domain"},
        {{"--domain=integer", "--x-from", half},
         half + ": line 3: X '1/2' is not a whole number, as the integer domain needs; "
                "--domain=rational takes it"},
        {{"--x-from", programs}, programs + ": line 1: malformed X 'DUP' for the rational domain"},
        // A word that names a file is one given where programs belong.
        {{"--x-from", named},
         named + ": line 1: malformed X " + lagrange::quote(programs) + " for the rational domain" +
             kStandardInput},
        {{"--x-from", zero}, zero + ": line 1: X '2/0' has a zero denominator"},
        {{"--x-from", odd},
         lagrange::quote_if_needed(odd) + ": line 1: malformed X 'y' for the rational domain"},
        {{"--x-from", missing}, missing + ": No such file or directory"},
        {{"--x-from", folder}, folder + ": read error: Is a directory"},
        {{"--x-from", empty}, empty + ": no X given"},
        {{"--x-from", blank}, blank + ": no X given"},
        // The operands are read first.
        {{"--x-from", bad, "1/0"}, "X '1/0' has a zero denominator"},
    };
    for (const auto& row : rows) {
        const auto ran = run_programs(kSquare, row.args);
        EXPECT_EQ(ran.status, 2) << row.message;
        EXPECT_EQ(ran.out, "") << row.message;
        EXPECT_EQ(ran.err, "lagrange-run: " + row.message + kTry);
    }
}

// A file with no X beside operands leaves the run to them.
TEST(XFromFile, AnEmptyFileBesideOperandsAddsNone)
{
    const Scratch scratch;
    const auto ran = run_programs(kSquare, {"5", "--x-from=" + file_of(scratch, "empty", "\n")});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.out, "25\n");
}

// 600,000 X, more than a command line holds, run in one line of values.
TEST(XFromFile, TakesMoreXThanACommandLineHolds)
{
    const Scratch scratch;
    constexpr int kCount = 600000;
    std::string xs;
    std::string doubled;
    for (int k = 1; k <= kCount; ++k) {
        xs += std::to_string(k) + "\n";
        doubled += std::to_string(2 * k) + (k < kCount ? " " : "\n");
    }
    const auto ran = run_programs("DUP\nADD\nEND\n\n",
                                  {"--domain=int64", "--x-from=" + file_of(scratch, "xs", xs)});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.out.size(), doubled.size());
    EXPECT_TRUE(ran.out == doubled) << ran.out.substr(0, 100);
}

} // namespace
