#include "machine/command_line.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string>

#include "common/numbers.hpp"
#include "common/quote.hpp"
#include "machine/messages.hpp"

namespace lagrange::machine {

namespace {

// The one list of the domains: the option, its message and --help take
// them from here.
constexpr auto kDomains = std::to_array<DomainChoice>({
    {"rational", DomainKind::rational, "exact fractions in lowest terms, printed as p or p/q"},
    {"integer", DomainKind::integer, "integers of any size; DIV truncates toward zero"},
    {"float", DomainKind::floating,
     "IEEE doubles, printed in the fewest characters that read back to\n"
     "the same value, plain or scientific (1e-04 for 0.0001), the nearest\n"
     "of those; overflow and division by zero give inf, -inf, nan"},
    {"int64", DomainKind::int64,
     "two's complement of 64 bits: ADD, SUB, MUL and INV wrap; DIV\n"
     "truncates toward zero, and faults on 0 and on the least value by -1"},
    {"int32", DomainKind::int32, "the same in 32 bits"},
    {"float32", DomainKind::float32, "IEEE singles, printed as the float domain prints doubles"},
    {"mod:M", DomainKind::modular,
     "residues modulo M, a whole number of at least 2 in decimal digits,\n"
     "printed from 0 to M - 1; DIV multiplies by the divisor's inverse"},
});

// The modular domain's name up to its M.
constexpr std::string_view kModularPrefix = "mod:";

// "rational, integer or float".
std::string domain_names()
{
    std::string names;
    for (std::size_t k = 0; k < kDomains.size(); ++k) {
        if (k > 0)
            names += k + 1 == kDomains.size() ? " or " : ", ";
        names += kDomains[k].name;
    }
    return names;
}

// M of mod:M: decimal digits, of a value of at least 2.
bool is_modulus(std::string_view digits)
{
    if (!all_digits(digits))
        return false;
    digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
    return digits.size() > 1 || (digits.size() == 1 && digits[0] >= '2');
}

std::optional<std::string> read_domain(std::string_view name, Settings& settings)
{
    if (name.starts_with(kModularPrefix)) {
        const std::string_view modulus = name.substr(kModularPrefix.size());
        if (!is_modulus(modulus))
            return messages::bad_modulus(quote(name));
        settings.domain = DomainKind::modular;
        settings.modulus = modulus;
        return std::nullopt;
    }
    for (const DomainChoice& domain : kDomains)
        if (name == domain.name) {
            settings.domain = domain.kind;
            return std::nullopt;
        }
    return messages::unknown_domain(quote(name), domain_names());
}

// --x-from names one file, never standard input, which holds the
// programs.
std::optional<std::string> read_x_from(std::string_view file, Settings& settings)
{
    if (file == "-")
        return std::string(messages::kXFromStandardInput);
    if (!settings.x_from.empty())
        return std::string(messages::kXFromTwice);
    settings.x_from = file;
    return std::nullopt;
}

// --jobs takes a whole number of threads, from 1 up.
std::optional<std::string> read_jobs(std::string_view value, Settings& settings)
{
    std::size_t jobs = 0;
    const char* end = value.data() + value.size();
    if (!all_digits(value) || std::from_chars(value.data(), end, jobs).ec != std::errc{} ||
        jobs == 0 || jobs > kMostJobs)
        return messages::bad_jobs(quote(value), kMostJobs);
    settings.jobs = jobs;
    return std::nullopt;
}

// A flag is one line here: {"--name", &Settings::field}.
constexpr auto kOptions = std::to_array<Option<Settings>>({
    {"--domain", read_domain},
    {"--table", &Settings::table},
    {"--trace", &Settings::trace},
    {"--progress", &Settings::progress},
    {"--x-from", read_x_from},
    {"--jobs", read_jobs},
});

bool is_x(std::string_view argument)
{
    if (argument.size() < 2 || argument[0] != '-')
        return true;
    return is_digit(argument[1]) || argument[1] == '.' || argument == "-inf";
}

} // namespace

CommandLine parse_command_line(std::span<const std::string_view> args)
{
    CommandLine line = scan<Settings>(args, kOptions, is_x);
    if (line.request != Request::run)
        return line;
    if (line.operands.empty() && line.settings.x_from.empty()) {
        line.request = Request::mistake;
        line.mistake = messages::kNoX;
    } else if (line.settings.table && line.settings.trace) {
        line.request = Request::mistake;
        line.mistake = messages::kTableOrTrace;
    }
    return line;
}

std::span<const Option<Settings>> options()
{
    return kOptions;
}

std::span<const DomainChoice> domains()
{
    return kDomains;
}

std::string domain_name(const Settings& settings)
{
    if (settings.domain == DomainKind::modular)
        return std::string(kModularPrefix) + std::string(settings.modulus);
    for (const DomainChoice& choice : kDomains)
        if (choice.kind == settings.domain)
            return std::string(choice.name);
    return "";
}

} // namespace lagrange::machine
