#include "machine/float32_domain.hpp"

#include <charconv>
#include <cmath>

#include "machine/x_text.hpp"

namespace lagrange::machine {

XReading<float> Float32Domain::parse(std::string_view text)
{
    return read_single(text);
}

// A NUM operand reads as X with the same digits does.
void Float32Domain::load_rounded(const Literal& literal)
{
    const float value = round_decimal_single(literal.digits());
    literal_ = literal.negative ? -value : value;
}

void Float32Domain::print(Output& out, float v)
{
    if (std::isnan(v)) {
        out.put("nan");
        return;
    }
    constexpr std::size_t kRoom = 16; // "-1.1754944e-38" and the like
    char* at = out.room(kRoom).data();
    out.advance(std::to_chars(at, at + kRoom, v).ptr);
}

} // namespace lagrange::machine
