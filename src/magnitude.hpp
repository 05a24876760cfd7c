// An exact non-negative integer of any size, for the denominators of the
// Lagrange terms. It is kept in base 10^9 so that writing it in decimal is
// only a matter of writing its limbs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lagrange {

class Magnitude {
public:
    // Every factor below 2^kFactorBits can be multiplied in at once: a limb
    // times such a factor, plus the carry, still fits in 64 bits.
    static constexpr int kFactorBits = 34;

    explicit Magnitude(std::uint64_t value = 0) { assign(value); }

    void assign(std::uint64_t value);
    void multiply(std::uint64_t factor); // factor < 2^kFactorBits
    void append_decimal(std::string& out) const;

private:
    static constexpr std::uint32_t kBase = 1'000'000'000;
    static constexpr int kBaseDigits = 9;

    std::vector<std::uint32_t> limbs_; // least significant first; none for 0
};

} // namespace lagrange
