/*
 * Reads X as an exact fraction and narrows it to the width only once it is known to fit; printing
 * writes plain decimal.
 */
#include "machine/fixed_width_domain.hpp"

#include <charconv>

#include "common/gmp_values.hpp"
#include "machine/x_text.hpp"

namespace lagrange::machine {

template <class Int>
XReading<Int> FixedWidthDomain<Int>::parse(std::string_view text)
{
    const auto exact = read_exact(text);
    if (!exact)
        return exact.fault();
    // The fraction is in lowest terms: 6/-3 arrives as -2/1 and passes, 2.5 as 5/2 and does not.
    if (mpz_cmp_ui(mpq_denref(exact->get()), 1) != 0)
        return XFault::not_whole;
    const mpz_srcptr whole = mpq_numref(exact->get());
    // Checked before narrowing, as mpz_get_si drops the high bits of a larger number without
    // notice.
    if (mpz_cmp_si(whole, kLeast) < 0 || mpz_cmp_si(whole, kGreatest) > 0)
        return XFault::out_of_range;
    return static_cast<Int>(mpz_get_si(whole));
}

template <class Int>
void FixedWidthDomain<Int>::print(Output& out, Int v)
{
    constexpr std::size_t kRoom = 20; // "-9223372036854775808"
    char* at = out.room(kRoom).data();
    out.advance(std::to_chars(at, at + kRoom, v).ptr);
}

// Other files see only the declarations of parse and print, so each width must be instantiated
// here to link.
template class FixedWidthDomain<std::int64_t>;
template class FixedWidthDomain<std::int32_t>;

} // namespace lagrange::machine
