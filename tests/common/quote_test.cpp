// Text from outside as a message shows it: one table holds both ways of
// quoting to the same bytes, the edges of printable ASCII and of the
// shown length among them.
#include "common/quote.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using lagrange::kShownBytes;
using lagrange::quote;
using lagrange::quote_if_needed;
using lagrange::quote_unless_plain;

TEST(Quote, EachByteAndLengthAsAMessageShowsIt)
{
    const std::string shown(kShownBytes, 'a');
    const std::string longer = shown + "b";
    const struct {
        std::string text;
        std::string quoted;         // by quote()
        std::string if_needed;      // by quote_if_needed()
        std::string unless_plain{}; // by quote_unless_plain(), where not quote()'s
    } rows[] = {
        {"\x1f", "'\\x1f'", "'\\x1f'"}, // the last control byte
        {" ", "' '", " ", " "},         // the first printable one
        {"~", "'~'", "~", "~"},         // the last printable one
        {"\x7f", "'\\x7f'", "'\\x7f'"}, // DEL
        {"\x80", "'\\x80'", "'\\x80'"}, // the first byte past ASCII
        {"'", "'\\x27'", "'\\x27'"},
        {"\\", "'\\x5c'", "'\\x5c'"},
        {std::string("a\0b", 3), "'a\\x00b'", "'a\\x00b'"},
        {"it's a\\b", "'it\\x27s a\\x5cb'", "'it\\x27s a\\x5cb'"},
        {shown, "'" + shown + "'", shown, shown},
        // A name is never cut, not even for a byte past the shown ones;
        // a plain word past them is quoted to be cut.
        {longer, "'" + shown + "...'", longer},
        {shown + "\x7f", "'" + shown + "...'", "'" + shown + "\\x7f'"},
        {"", "''", "''"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(quote(row.text), row.quoted) << row.quoted;
        EXPECT_EQ(quote_if_needed(row.text), row.if_needed) << row.quoted;
        EXPECT_EQ(quote_unless_plain(row.text),
                  row.unless_plain.empty() ? row.quoted : row.unless_plain)
            << row.quoted;
    }
}

// A text cut short before it reached quote() says so, however short.
TEST(Quote, ATextCutBeforeItCameSaysSo)
{
    EXPECT_EQ(quote("ab", true), "'ab...'");
    EXPECT_EQ(quote("", true), "'...'");
    EXPECT_EQ(quote(std::string(kShownBytes, 'z'), true),
              "'" + std::string(kShownBytes, 'z') + "...'");
}

} // namespace
