#include "machine/float_domain.hpp"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>

#include "machine/x_text.hpp"

namespace lagrange::machine {

template <class Float>
XReading<Float> BinaryFloatDomain<Float>::parse(std::string_view text)
{
    return read_rounded<Float>(text);
}

// A NUM operand reads as X with the same digits does.
template <class Float>
void BinaryFloatDomain<Float>::load_rounded(const Literal& literal)
{
    const Float value = round_decimal<Float>(literal.digits());
    literal_ = literal.negative ? -value : value;
}

template <class Float>
void BinaryFloatDomain<Float>::print(Output& out, Float v)
{
    if (std::isnan(v)) {
        out.put("nan");
        return;
    }
    // The most digits, a sign, a point and an exponent such as e-308.
    constexpr std::size_t kRoom = std::numeric_limits<Float>::max_digits10 + 8;
    char* at = out.room(kRoom).data();
    out.advance(std::to_chars(at, at + kRoom, v).ptr);
}

template class BinaryFloatDomain<double>;
template class BinaryFloatDomain<float>;

} // namespace lagrange::machine
