// X as written on the command line, in each domain: the value it runs as,
// or the reason it is refused. Run through the whole tool on a program that
// leaves X as it is, so the table holds what a user sees.
#include <gtest/gtest.h>

#include <gmpxx.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/harness.hpp"

namespace {

using lagrange::testing::run_programs;

// What lagrange-run does with one X: prints it, or refuses it with status 2.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

Outcome value(const std::string& printed)
{
    return {0, printed + "\n", ""};
}

Outcome refused(const std::string& message)
{
    return {2, "",
            "lagrange-run: " + message + "\nTry 'lagrange-run --help' for more information.\n"};
}

// X as a message quotes it: long ones cut short, as all quoted text is.
std::string shown(const std::string& x)
{
    return "'" + (x.size() > 32 ? x.substr(0, 32) + "..." : x) + "'";
}

Outcome malformed(const std::string& x, const std::string& domain)
{
    return refused("malformed X " + shown(x) + " for the " + domain + " domain");
}

Outcome zero_denominator(const std::string& x)
{
    return refused("X " + shown(x) + " has a zero denominator");
}

Outcome past_bound(const std::string& x)
{
    return refused("X " + shown(x) + " lies past the exact domains' bound: as d.ddd...eN with d " +
                   "not 0, N is at most 100000 either way");
}

Outcome not_whole(const std::string& x)
{
    return refused(
        "X " + shown(x) +
        " is not a whole number, as the integer domain needs; --domain=rational takes it");
}

std::string zeros(std::size_t count)
{
    return std::string(count, '0');
}

// digits x 10^power in lowest terms, as the exact domains print it.
std::string exact(const char* digits, long power)
{
    mpz_class ten_to;
    mpz_ui_pow_ui(ten_to.get_mpz_t(), 10, static_cast<unsigned long>(power < 0 ? -power : power));
    mpq_class q{mpz_class(digits)};
    q = power < 0 ? mpq_class(q / ten_to) : mpq_class(q * ten_to);
    return q.get_str();
}

struct Row {
    std::string x;
    Outcome rational;
    Outcome integer;
    Outcome floating;
};

void check_rows(const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        const std::pair<const char*, const Outcome*> domains[] = {
            {"--domain=rational", &row.rational},
            {"--domain=integer", &row.integer},
            {"--domain=float", &row.floating},
        };
        for (const auto& [option, expected] : domains) {
            const auto ran = run_programs("END\n\n", {option, "--", row.x});
            const std::string shown = row.x.substr(0, 40) + " " + option;
            EXPECT_EQ(ran.status, expected->status) << shown;
            EXPECT_EQ(ran.out, expected->out) << shown;
            EXPECT_EQ(ran.err, expected->err) << shown;
        }
    }
}

// The exact domains take a nonzero X whose exponent, written d.ddd...eN
// with d not 0, is at most 100000 either way, however it is written, p/q
// too; the float domain rounds every such text.
TEST(XText, ExactDomainsBoundTheExponentOnBothSides)
{
    const std::string plain_top = "1" + zeros(100'000);
    const std::string plain_past = "1" + zeros(100'001);
    const std::string nines(100'001, '9');
    const std::string point_last = "0." + zeros(99'999) + "12"; // 100,001 digits after the point
    const std::string point_past = "0." + zeros(100'000) + "1";
    const std::string point_zero = "0." + zeros(100'001);
    const std::string top_past = "513" + zeros(100'000) + "1/513";
    const std::string bottom_in = "9223372036854775807/6" + zeros(100'017) + "1";
    check_rows({
        {"1e100000", value(exact("1", 100'000)), value(exact("1", 100'000)), value("inf")},
        {"1e100001", past_bound("1e100001"), past_bound("1e100001"), value("inf")},
        {"10e99999", value(exact("1", 100'000)), value(exact("1", 100'000)), value("inf")},
        {"-9.5e100000", value(exact("-95", 99'999)), value(exact("-95", 99'999)), value("-inf")},
        {"10e100000", past_bound("10e100000"), past_bound("10e100000"), value("inf")},
        {"0.01e100002", value(exact("1", 100'000)), value(exact("1", 100'000)), value("inf")},
        {plain_top, value(plain_top), value(plain_top), value("inf")},
        {plain_past, past_bound(plain_past), past_bound(plain_past), value("inf")},
        {"1e-100000", value(exact("1", -100'000)), not_whole("1e-100000"), value("0")},
        {"0.1e-99999", value(exact("1", -100'000)), not_whole("0.1e-99999"), value("0")},
        {"1.5e-100000", value(exact("15", -100'001)), not_whole("1.5e-100000"), value("0")},
        {"-9.99e-100000", value(exact("-999", -100'002)), not_whole("-9.99e-100000"), value("-0")},
        {"0.1e-100000", past_bound("0.1e-100000"), past_bound("0.1e-100000"), value("0")},
        {"1e-100001", past_bound("1e-100001"), past_bound("1e-100001"), value("0")},
        {point_last, value(exact("12", -100'001)), not_whole(point_last), value("0")},
        {point_past, past_bound(point_past), past_bound(point_past), value("0")},
        // A fraction is held to the same bound, on its value.
        {"1/" + plain_top, value("1/" + plain_top), not_whole("1/" + plain_top), value("0")},
        {"1/" + plain_past, past_bound("1/" + plain_past), past_bound("1/" + plain_past),
         value("0")},
        {"-1/3" + zeros(99'999), value("-1/3" + zeros(99'999)), not_whole("-1/3" + zeros(99'999)),
         value("-0")},
        {"1/3" + zeros(100'000), past_bound("1/3" + zeros(100'000)),
         past_bound("1/3" + zeros(100'000)), value("0")},
        {plain_past + "/10", value(plain_top), value(plain_top), value("inf")},
        {nines + "/1", value(nines), value(nines), value("inf")},
        {plain_past + "/9", value(plain_past + "/9"), not_whole(plain_past + "/9"), value("inf")},
        {"-1" + zeros(100'002) + "/11", value("-1" + zeros(100'002) + "/11"),
         not_whole("-1" + zeros(100'002) + "/11"), value("-inf")},
        {plain_past + "/1", past_bound(plain_past + "/1"), past_bound(plain_past + "/1"),
         value("inf")},
        {nines + "9/9", past_bound(nines + "9/9"), past_bound(nines + "9/9"), value("inf")},
        // Two whose sizes in base 10, as GMP first counts them, put N one
        // above the first guess: 10^100001 + 1/513 and about 1.5e-100000.
        {top_past, past_bound(top_past), past_bound(top_past), value("inf")},
        {bottom_in, value(bottom_in), not_whole(bottom_in), value("0")},
        {"1/" + nines, past_bound("1/" + nines), past_bound("1/" + nines), value("0")},
        {"1/" + nines.substr(1), value("1/" + nines.substr(1)), not_whole("1/" + nines.substr(1)),
         value("0")},
        // Zero, and an exponent far past any long, saturated.
        {point_zero, value("0"), value("0"), value("0")},
        {"0e100001", value("0"), value("0"), value("0")},
        {"-0.000e-100001", value("0"), value("0"), value("-0")},
        {"0e99999999999999999999999", value("0"), value("0"), value("0")},
        {"1e99999999999999999999999", past_bound("1e99999999999999999999999"),
         past_bound("1e99999999999999999999999"), value("inf")},
        {"1e-99999999999999999999999", past_bound("1e-99999999999999999999999"),
         past_bound("1e-99999999999999999999999"), value("0")},
    });
}

// p/q takes a sign on either integer, and refuses a zero q with a reason
// of its own in every domain.
TEST(XText, FractionsTakeASignOnEitherSide)
{
    check_rows({
        {"3/-4", value("-3/4"), not_whole("3/-4"), value("-0.75")},
        {"-3/-4", value("3/4"), not_whole("-3/-4"), value("0.75")},
        {"-6/4", value("-3/2"), not_whole("-6/4"), value("-1.5")},
        {"8/-4", value("-2"), value("-2"), value("-2")},
        {"0/-5", value("0"), value("0"), value("-0")},
        {"1/0", zero_denominator("1/0"), zero_denominator("1/0"), zero_denominator("1/0")},
        {"0/0", zero_denominator("0/0"), zero_denominator("0/0"), zero_denominator("0/0")},
        {"1/-000", zero_denominator("1/-000"), zero_denominator("1/-000"),
         zero_denominator("1/-000")},
        {"1/+2", value("1/2"), not_whole("1/+2"), value("0.5")},
        {"+6/+3", value("2"), value("2"), value("2")},
        {"1/+0", zero_denominator("1/+0"), zero_denominator("1/+0"), zero_denominator("1/+0")},
        {"1/+-2", malformed("1/+-2", "rational"), malformed("1/+-2", "integer"),
         malformed("1/+-2", "float")},
        {"1/--2", malformed("1/--2", "rational"), malformed("1/--2", "integer"),
         malformed("1/--2", "float")},
        {"1/-", malformed("1/-", "rational"), malformed("1/-", "integer"),
         malformed("1/-", "float")},
        {"1/2/3", malformed("1/2/3", "rational"), malformed("1/2/3", "integer"),
         malformed("1/2/3", "float")},
        {"1/0.5", malformed("1/0.5", "rational"), malformed("1/0.5", "integer"),
         malformed("1/0.5", "float")},
        {"1e5/0", malformed("1e5/0", "rational"), malformed("1e5/0", "integer"),
         malformed("1e5/0", "float")},
    });
}

// A decimal number in its every form; what is no number at all is
// malformed, and an X that is a number but not a whole one is refused by
// the integer domain alone.
TEST(XText, DecimalsInEveryForm)
{
    check_rows({
        {"2.5", value("5/2"), not_whole("2.5"), value("2.5")},
        {"-.5", value("-1/2"), not_whole("-.5"), value("-0.5")},
        {"5.", value("5"), value("5"), value("5")},
        {"2.5E+2", value("250"), value("250"), value("250")},
        {"-4.0e0", value("-4"), value("-4"), value("-4")},
        {"1e-3", value("1/1000"), not_whole("1e-3"), value("0.001")},
        {"1e", malformed("1e", "rational"), malformed("1e", "integer"), malformed("1e", "float")},
        {"1e+", malformed("1e+", "rational"), malformed("1e+", "integer"),
         malformed("1e+", "float")},
        {"1.5.2", malformed("1.5.2", "rational"), malformed("1.5.2", "integer"),
         malformed("1.5.2", "float")},
        {"+1", value("1"), value("1"), value("1")},
        {"+.5e+1", value("5"), value("5"), value("5")},
        {"+0", value("0"), value("0"), value("0")},
        {"+", malformed("+", "rational"), malformed("+", "integer"), malformed("+", "float")},
        {"++1", malformed("++1", "rational"), malformed("++1", "integer"),
         malformed("++1", "float")},
        {"+-1", malformed("+-1", "rational"), malformed("+-1", "integer"),
         malformed("+-1", "float")},
        {"-+1", malformed("-+1", "rational"), malformed("-+1", "integer"),
         malformed("-+1", "float")},
        {"1 ", malformed("1 ", "rational"), malformed("1 ", "integer"), malformed("1 ", "float")},
        {"0x10", malformed("0x10", "rational"), malformed("0x10", "integer"),
         malformed("0x10", "float")},
    });
}

// The float domain reads back what it prints for the values no decimal
// number writes, in exactly those texts; the exact domains have no such
// values.
TEST(XText, TheFloatDomainReadsItsInfinitiesAndNan)
{
    const auto nowhere = [](const std::string& x) {
        return Row{x, malformed(x, "rational"), malformed(x, "integer"), malformed(x, "float")};
    };
    check_rows({
        {"inf", malformed("inf", "rational"), malformed("inf", "integer"), value("inf")},
        {"-inf", malformed("-inf", "rational"), malformed("-inf", "integer"), value("-inf")},
        {"nan", malformed("nan", "rational"), malformed("nan", "integer"), value("nan")},
        nowhere("+inf"),
        nowhere("-nan"),
        nowhere("Inf"),
        nowhere("NAN"),
        nowhere("infinity"),
        nowhere("inf "),
        nowhere("1/inf"),
        nowhere("nan/1"),
        nowhere("2inf"),
    });
}

// A leading plus, on X or on p or q of p/q, changes nothing in any domain:
// each X reads as it does without it.
TEST(XText, EveryDomainTakesALeadingPlus)
{
    const std::string domains[] = {
        "rational", "integer", "float", "int64",
        "int32",    "float32", "mod:7", "mod:170141183460469231731687303715884105727"};
    const std::string xs[] = {"3", "2147483647", "6/3", "6/-3", "-6/3", "1e3", "2.5", "1/3", "0"};
    for (const std::string& domain : domains) {
        const std::string option = "--domain=" + domain;
        for (const std::string& x : xs) {
            const auto plain = run_programs("END\n\n", {option, "--", x});
            ASSERT_EQ(plain.err.empty(), plain.status == 0) << domain << " " << x;
            std::string signed_x = x.starts_with('-') ? x : "+" + x;
            const auto slash = signed_x.find('/');
            if (slash != std::string::npos && signed_x[slash + 1] != '-')
                signed_x.insert(slash + 1, "+");
            const auto plus = run_programs("END\n\n", {option, "--", signed_x});
            EXPECT_EQ(plus.status, plain.status) << domain << " " << signed_x;
            EXPECT_EQ(plus.out, plain.out) << domain << " " << signed_x;
            if (plain.status == 0) {
                EXPECT_EQ(plus.err, "") << domain << " " << signed_x;
            }
        }
    }
}

} // namespace
