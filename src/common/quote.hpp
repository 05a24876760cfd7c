// Text from outside (an input token or line, a command-line argument) as
// a message shows it: in single quotes, on one line whatever it holds.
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

} // namespace lagrange
