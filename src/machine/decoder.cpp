#include "machine/decoder.hpp"

#include "common/numbers.hpp"
#include "common/quote.hpp"
#include "machine/messages.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <utility>

namespace lagrange::machine {

namespace {

Decoded decode_num(std::string_view operand)
{
    Decoded decoded{Decoded::Kind::instruction, {Op::num, {false, false, 0, nullptr, 0}}};
    Literal& literal = decoded.instruction.literal;
    literal.negative = operand.starts_with('-');
    const std::string_view digits = operand.substr(literal.negative ? 1 : 0);
    literal.first = digits.data();
    literal.length = digits.size();
    if (!all_digits(digits) || (digits[0] == '0' && digits.size() > 1)) {
        decoded.kind = Decoded::Kind::malformed;
        return decoded;
    }
    auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), literal.magnitude);
    literal.wide = error == std::errc::result_out_of_range;
    return decoded;
}

} // namespace

Decoded decode_line(std::string_view line)
{
    using Kind = Decoded::Kind;
    if (line.empty())
        return {Kind::empty, {Op::end, {false, false, 0, nullptr, 0}}};
    if (line.starts_with(line_of(Op::num)))
        return decode_num(line.substr(line_of(Op::num).size()));
    for (const OpInfo& candidate : kOps)
        if (candidate.op != Op::num && line == mnemonic(candidate.op))
            return {Kind::instruction, {candidate.op, {false, false, 0, nullptr, 0}}};
    return {Kind::unknown, {Op::end, {false, false, 0, nullptr, 0}}};
}

bool may_be_instruction(std::string_view start, std::size_t approved)
{
    // Until the start holds seven bytes ("NUM -12"), more digits may still
    // turn its operand valid or not ("NUM -", "NUM -0"); from there on only
    // a valid one stays so, and only digits keep it valid.
    constexpr std::size_t kSettled = 7;
    if (start.size() < kSettled)
        return true;
    if (approved >= kSettled)
        return std::all_of(start.begin() + static_cast<std::ptrdiff_t>(approved), start.end(),
                           is_digit);
    const Decoded decoded = decode_line(start);
    return decoded.kind == Decoded::Kind::instruction && decoded.instruction.op == Op::num;
}

bool looks_like_cases(std::string_view line)
{
    constexpr std::string_view kWhiteSpace = " \t\v\f\r";
    bool any = false;
    for (;;) {
        line.remove_prefix(std::min(line.find_first_not_of(kWhiteSpace), line.size()));
        if (line.empty())
            return any;
        const std::size_t sign = line[0] == '+' || line[0] == '-' ? 1 : 0;
        const std::size_t end = std::min(line.find_first_of(kWhiteSpace), line.size());
        if (!all_digits(line.substr(sign, end - sign)))
            return false;
        line.remove_prefix(end);
        any = true;
    }
}

std::string describe_line(std::string_view line)
{
    if (decode_line(line).kind == Decoded::Kind::instruction)
        return std::string(line.substr(0, 3));
    return quote(line);
}

std::string why_no_instruction(const Decoded& decoded, std::string_view line, long number)
{
    if (line.ends_with('\r'))
        return std::string(messages::kCarriageReturn);
    switch (decoded.kind) {
    case Decoded::Kind::empty:
        return std::string(messages::kEmptyLine);
    case Decoded::Kind::malformed:
        return messages::malformed_number(describe_line(line));
    default:
        if (number == 1 && looks_like_cases(line))
            return messages::unknown_instruction(describe_line(line)) +
                   std::string(messages::kLooksLikeCases);
        return messages::unknown_instruction(describe_line(line));
    }
}

} // namespace lagrange::machine
