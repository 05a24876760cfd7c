// Decimal formatting for the output's hot path. std::to_chars does the
// same, but most of the bytes lagrange writes are the numbers of its NUM
// lines, and this version, with its digit count taken from the bit width
// and two digits written per step, costs about half as many instructions.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace lagrange {

namespace decimal_detail {

constexpr std::array<std::uint64_t, 20> kPowersOfTen = [] {
    std::array<std::uint64_t, 20> powers{};
    std::uint64_t power = 1;
    for (auto& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

// "00" "01" ... "99"
constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (std::size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

} // namespace decimal_detail

// How many decimal digits v has: log10 from the bit width (1233 / 4096
// is just above log10(2)), corrected by one comparison. Zero has the one
// digit that one has.
inline int decimal_length(std::uint64_t v)
{
    v |= 1;
    int estimate = static_cast<int>((std::bit_width(v) * 1233) >> 12);
    return estimate + 1 -
           (v < decimal_detail::kPowersOfTen[static_cast<std::size_t>(estimate)] ? 1 : 0);
}

// Writes v in decimal at `at`, which has room for 20 bytes; returns the end.
template <typename Unsigned>
char* put_decimal(char* at, Unsigned v)
{
    char* end = at + decimal_length(v);
    char* p = end;
    while (v >= 100) {
        p -= 2;
        std::memcpy(p, &decimal_detail::kDigitPairs[static_cast<std::size_t>(v % 100) * 2], 2);
        v /= 100;
    }
    if (v >= 10) {
        std::memcpy(p - 2, &decimal_detail::kDigitPairs[static_cast<std::size_t>(v) * 2], 2);
    } else {
        p[-1] = static_cast<char>('0' + v);
    }
    return end;
}

// The same for a signed 32-bit v, with its minus sign; room for 11 bytes.
// The sign is stored always and kept only when wanted, sparing a branch
// that random signs would mispredict half the time.
inline char* put_decimal(char* at, std::int32_t v)
{
    *at = '-';
    auto wide = static_cast<std::int64_t>(v);
    return put_decimal(at + (v < 0 ? 1 : 0), static_cast<std::uint32_t>(v < 0 ? -wide : wide));
}

} // namespace lagrange
