// Text from outside (an input token or line, a command-line argument, a
// file name) as a message shows it: on one line whatever it holds, and in
// single quotes where it is not plain.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lagrange {

// How many bytes of a long text a message shows before "...".
inline constexpr std::size_t kShownBytes = 32;

// `text` in single quotes, each byte that is not printable ASCII, and each
// backslash and single quote, written as \xHH, so that nothing quoted can
// break the message's line or end its quotes. Cut short after kShownBytes
// with "..." before the closing quote, as it is when `cut` says that more
// followed.
std::string quote(std::string_view text, bool cut = false);

// `text` as it is when quote() would change none of its bytes, so that a
// plain file name reads as it was typed; otherwise quoted the same way but
// never cut, as a name shown in part names no file. An empty text is
// quoted, so that it shows at all.
std::string quote_if_needed(std::string_view text);

// `text` as it is when quote() would neither escape nor cut it, so that a
// short name of the program's own making, such as a domain, reads plain;
// otherwise quote(text), cut short as every quoted text is.
std::string quote_unless_plain(std::string_view text);

} // namespace lagrange
