#include "machine/command_line.hpp"

#include <array>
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
     "IEEE doubles, in the fewest digits that read back to the same\n"
     "value, plain or scientific, whichever is shorter (1e-04 for\n"
     "0.0001); overflow and division by zero give inf, -inf, nan"},
});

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

std::optional<std::string> read_domain(std::string_view name, Settings& settings)
{
    for (const DomainChoice& domain : kDomains)
        if (name == domain.name) {
            settings.domain = domain.kind;
            return std::nullopt;
        }
    return messages::unknown_domain(quote(name), domain_names());
}

// A flag is one line here: {"--name", &Settings::field}.
constexpr auto kOptions = std::to_array<Option<Settings>>({
    {"--domain", read_domain},
    {"--table", &Settings::table},
    {"--trace", &Settings::trace},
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
    if (line.operands.empty()) {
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

std::string_view domain_name(DomainKind domain)
{
    for (const DomainChoice& choice : kDomains)
        if (choice.kind == domain)
            return choice.name;
    return "";
}

} // namespace lagrange::machine
