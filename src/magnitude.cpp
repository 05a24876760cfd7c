/*
 * Keeps a number as base 10^9 limbs whose top limb is never zero, so zero is the empty list and
 * the decimal form has no leading zeros.
 */
#include "magnitude.hpp"

#include <cassert>
#include <charconv>

namespace lagrange {

void Magnitude::assign(std::uint64_t value)
{
    limbs_.clear();
    for (; value != 0; value /= kBase)
        limbs_.push_back(static_cast<std::uint32_t>(value % kBase));
}

void Magnitude::multiply(std::uint64_t factor)
{
    assert(factor >> kFactorBits == 0);
    // Multiplying through would leave zero limbs, printed as a row of zeros.
    if (factor == 0) {
        limbs_.clear();
        return;
    }
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
        std::uint64_t product = limb * factor + carry;
        limb = static_cast<std::uint32_t>(product % kBase);
        carry = product / kBase;
    }
    // The carry left is below 2^34, about 1.7 * 10^10, so it can need two limbs.
    for (; carry != 0; carry /= kBase)
        limbs_.push_back(static_cast<std::uint32_t>(carry % kBase));
}

void Magnitude::append_decimal(std::string& out) const
{
    if (limbs_.empty()) {
        out += '0';
        return;
    }
    char digits[kBaseDigits];
    auto top = std::to_chars(digits, digits + kBaseDigits, limbs_.back());
    out.append(digits, top.ptr);
    // Lower limbs keep their leading zeros: 1000000005 is held as 5, 1 and written as 1, then
    // 000000005.
    for (auto limb = limbs_.rbegin() + 1; limb != limbs_.rend(); ++limb) {
        std::uint32_t rest = *limb;
        for (int i = kBaseDigits - 1; i >= 0; --i, rest /= 10)
            digits[i] = static_cast<char>('0' + rest % 10);
        out.append(digits, kBaseDigits);
    }
}

} // namespace lagrange
