#include "machine/command_line.hpp"

#include "common/numbers.hpp"
#include "common/quote.hpp"
#include "machine/messages.hpp"

#include <array>
#include <utility>

namespace lagrange::machine {

namespace {

constexpr std::array<std::pair<std::string_view, DomainKind>, 3> kDomains{{
    {"rational", DomainKind::rational},
    {"integer", DomainKind::integer},
    {"float", DomainKind::floating},
}};

bool is_option(std::string_view arg)
{
    if (arg.size() < 2 || arg[0] != '-')
        return false;
    return arg[1] == '-' || !(is_digit(arg[1]) || arg[1] == '.');
}

CommandLine failure(std::string error)
{
    CommandLine line;
    line.action = CommandLine::Action::fail;
    line.error = std::move(error);
    return line;
}

} // namespace

std::string_view domain_name(DomainKind domain)
{
    for (const auto& [name, kind] : kDomains)
        if (kind == domain)
            return name;
    return "";
}

CommandLine parse_command_line(std::span<const std::string_view> args)
{
    CommandLine line;
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (!options || !is_option(arg)) {
            line.xs.push_back(arg);
        } else if (arg == "--") {
            options = false;
        } else if (arg == "--help" || arg == "--version") {
            line.action =
                arg == "--help" ? CommandLine::Action::help : CommandLine::Action::version;
            return line;
        } else if (arg == "--table" || arg == "--trace") {
            line.layout = arg == "--table" ? LayoutKind::table : LayoutKind::trace;
        } else if (arg == "--domain" || arg.starts_with("--domain=")) {
            std::string_view name;
            if (arg != "--domain")
                name = arg.substr(9);
            else if (i + 1 < args.size())
                name = args[++i];
            else
                return failure(std::string(messages::kDomainNeeded));
            bool known = false;
            for (const auto& [candidate, kind] : kDomains)
                if (name == candidate) {
                    line.domain = kind;
                    known = true;
                }
            if (!known)
                return failure(messages::unknown_domain(quote(name)));
        } else {
            return failure(messages::unknown_option(quote(arg)));
        }
    }
    if (line.xs.empty())
        return failure(std::string(messages::kNoX));
    return line;
}

} // namespace lagrange::machine
