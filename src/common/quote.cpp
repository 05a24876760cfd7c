#include "common/quote.hpp"

#include <array>

namespace lagrange {

std::string quote(std::string_view text, bool cut)
{
    constexpr std::string_view kHex = "0123456789abcdef";
    cut = cut || text.size() > kShownBytes;
    std::string out = "'";
    for (const char byte : text.substr(0, kShownBytes)) {
        const auto c = static_cast<unsigned char>(byte);
        if (c >= ' ' && c < 0x7f && c != '\\' && c != '\'') {
            out += byte;
        } else {
            const std::array<char, 4> escaped{'\\', 'x', kHex[c >> 4], kHex[c & 0xf]};
            out.append(escaped.data(), escaped.size());
        }
    }
    out += cut ? "...'" : "'";
    return out;
}

} // namespace lagrange
