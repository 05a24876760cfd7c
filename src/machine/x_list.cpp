#include "machine/x_list.hpp"

#include <algorithm>

#include "common/numbers.hpp"

namespace lagrange::machine {

namespace {

// Every byte of `source`, read a block at a time into one string, whose
// capacity doubles as it fills, so a file of any length is read in time
// in step with it.
std::string read_to_end(Source& source)
{
    std::string bytes;
    for (;;) {
        const std::size_t held = bytes.size();
        bytes.resize(held + kBlockSize);
        const std::size_t got = source.read({bytes.data() + held, kBlockSize});
        bytes.resize(held + got);
        if (got == 0)
            return bytes;
    }
}

} // namespace

XList::XList(std::span<const std::string_view> operands)
    : names_(operands.begin(), operands.end()), operands_(operands.size())
{
}

void XList::read_words(Source& file)
{
    file_ = read_to_end(file);
    const char* const end = file_.data() + file_.size();
    for (const char* p = file_.data(); p != end;) {
        p = std::find_if_not(p, end, is_space);
        const char* const word_end = std::find_if(p, end, is_space);
        if (word_end != p)
            names_.emplace_back(p, static_cast<std::size_t>(word_end - p));
        p = word_end;
    }
}

std::optional<long> XList::line_of(std::size_t k) const
{
    if (k < operands_)
        return std::nullopt;
    const char* const word = names_[k].data();
    return 1 + static_cast<long>(std::count(file_.data(), word, '\n'));
}

} // namespace lagrange::machine
