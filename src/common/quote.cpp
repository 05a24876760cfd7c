#include "common/quote.hpp"

#include <algorithm>
#include <array>

namespace lagrange {

namespace {

// Printable ASCII but the backslash and the quote, which would make the
// escapes and the quotes ambiguous.
bool shown_as_is(char byte)
{
    const auto c = static_cast<unsigned char>(byte);
    return c >= ' ' && c < 0x7f && c != '\\' && c != '\'';
}

void append_escaped(std::string& out, std::string_view text)
{
    constexpr std::string_view kHex = "0123456789abcdef";
    for (const char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        if (shown_as_is(byte)) {
            out += byte;
        } else {
            const std::array<char, 4> escaped{'\\', 'x', kHex[c >> 4], kHex[c & 0xf]};
            out.append(escaped.data(), escaped.size());
        }
    }
}

// Not empty, and every byte shown as it is.
bool is_plain(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), shown_as_is);
}

} // namespace

std::string quote(std::string_view text, bool cut)
{
    cut = cut || text.size() > kShownBytes;
    std::string out = "'";
    append_escaped(out, text.substr(0, kShownBytes));
    out += cut ? "...'" : "'";
    return out;
}

std::string quote_if_needed(std::string_view text)
{
    if (is_plain(text))
        return std::string(text);
    std::string out = "'";
    append_escaped(out, text);
    out += '\'';
    return out;
}

std::string quote_unless_plain(std::string_view text)
{
    if (text.size() <= kShownBytes && is_plain(text))
        return std::string(text);
    return quote(text);
}

} // namespace lagrange
