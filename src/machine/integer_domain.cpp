#include "machine/integer_domain.hpp"

#include <charconv>

#include "machine/x_text.hpp"

namespace lagrange::machine {

static_assert(sizeof(long) == sizeof(std::int64_t), "GMP's si calls take the words");

void IntegerTraits::widen(mpz_ptr to, Words w)
{
    mpz_set_si(to, w);
}

bool IntegerTraits::narrow(Words& to, mpz_srcptr from)
{
    if (!mpz_fits_slong_p(from))
        return false;
    to = mpz_get_si(from);
    return true;
}

char* IntegerTraits::print_words(char* at, Words w)
{
    return std::to_chars(at, at + kWordsRoom, w).ptr;
}

XReading<IntegerDomain::Value> IntegerDomain::parse(std::string_view text)
{
    auto exact = read_exact(text);
    if (!exact)
        return exact.fault();
    if (mpz_cmp_ui(mpq_denref(exact->get()), 1) != 0)
        return XFault::not_whole;
    Value v;
    mpz_swap(v.big.get(), mpq_numref(exact->get()));
    v.is_big = true;
    move_to_words_if_fits(v);
    return v;
}

Division IntegerDomain::divide_otherwise(Value& a, Value& b)
{
    if (b.is_big ? mpz_sgn(b.big.get()) == 0 : b.words == 0)
        return Division::by_zero;
    in_gmp(a, b, exact::Step::divide);
    return Division::done;
}

} // namespace lagrange::machine
