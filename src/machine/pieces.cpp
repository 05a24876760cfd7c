#include "machine/pieces.hpp"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

namespace lagrange::machine {

std::size_t end_of_programs(std::string_view bytes, std::size_t least)
{
    constexpr std::string_view kEmptyLine = "\n\n"; // the line feed before it, and its own
    if (bytes.starts_with('\n') && least <= 1)
        return 1; // the first line is empty
    if (const std::size_t at = bytes.find(kEmptyLine, std::max(least, std::size_t{2}) - 2);
        at != std::string_view::npos)
        return at + 2;
    if (const std::size_t at = bytes.rfind(kEmptyLine); at != std::string_view::npos)
        return at + 2;
    return bytes.starts_with('\n') ? 1 : 0;
}

std::size_t first_program_size(std::string_view bytes)
{
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
        const std::string_view line = bytes.substr(at, end - at);
        at = end + 1;
        if (line.empty() || line == "\r" || line.starts_with("END"))
            return std::min(at, bytes.size());
    }
    return bytes.size();
}

std::size_t line_feeds(std::string_view bytes)
{
    // Up to 255 bytes are counted in one byte each, which the compiler
    // turns into a sum of whole vectors of them, four times as fast as
    // counting into a word.
    constexpr std::size_t kRun = 255;
    std::size_t feeds = 0;
    for (; bytes.size() >= kRun; bytes.remove_prefix(kRun)) {
        unsigned char run = 0;
        for (std::size_t k = 0; k < kRun; ++k)
            run = static_cast<unsigned char>(run + (bytes[k] == '\n' ? 1 : 0));
        feeds += run;
    }
    return feeds + static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
}

std::size_t PieceSource::read(std::span<char> into)
{
    const std::string_view rest = std::string_view(piece_.text).substr(at_);
    if (rest.empty() && piece_.failure)
        std::rethrow_exception(piece_.failure);
    const std::size_t n = std::min(rest.size(), into.size());
    std::copy_n(rest.data(), n, into.data());
    at_ += n;
    return n;
}

std::size_t ResumedSource::read(std::span<char> into)
{
    if (read_.empty())
        return rest_.read(into);
    const std::size_t n = std::min(read_.size(), into.size());
    std::copy_n(read_.data(), n, into.data());
    read_.remove_prefix(n);
    return n;
}

std::optional<std::uint64_t> ResumedSource::remaining() const
{
    const std::optional<std::uint64_t> rest = rest_.remaining();
    if (!rest)
        return std::nullopt;
    return *rest + read_.size();
}

std::optional<Piece> PieceReader::next()
{
    try {
        return cut();
    } catch (const std::bad_alloc&) {
        // No room to read ahead, or to cut: the rest runs as one, as it
        // comes. Taking all that is held needs no memory.
        return take(Piece::Kind::unended, held_.size());
    }
}

std::optional<Piece> PieceReader::cut()
{
    for (;;) {
        if (failure_)
            return take(Piece::Kind::failed, held_.size());
        if (ended_)
            return held_.empty() ? std::nullopt
                                 : std::optional(take(Piece::Kind::last, held_.size()));
        const std::size_t programs = end_of_held_programs();
        if (programs != 0 && (held_.size() >= least_ || !in_.ready()))
            return take(Piece::Kind::programs, programs);
        if (programs == 0 && held_.size() >= most_)
            return take(Piece::Kind::unended, held_.size());
        read_more();
    }
}

void PieceReader::resume(std::string rest, long lines_before, bool input_ended)
{
    rest += held_;
    held_ = std::move(rest);
    clear_ = 0;
    lines_before_ = lines_before;
    ended_ = ended_ || input_ended;
}

std::size_t PieceReader::end_of_held_programs()
{
    // Only the bytes read since the last search, and the line feed before
    // them, can begin a first empty line: a long program read in small
    // blocks is searched once.
    if (clear_ != 0 && held_.find("\n\n", clear_ - 1) == std::string::npos) {
        clear_ = held_.size();
        return 0;
    }
    const std::size_t end = end_of_programs(held_, least_);
    clear_ = end == 0 ? held_.size() : 0;
    return end;
}

void PieceReader::read_more()
{
    const std::size_t held = held_.size();
    held_.resize(held + kBlockSize);
    std::size_t got = 0;
    try {
        got = in_.read({held_.data() + held, held_.size() - held});
    } catch (const std::system_error&) {
        failure_ = std::current_exception();
    }
    held_.resize(held + got);
    ended_ = got == 0;
}

Piece PieceReader::take(Piece::Kind kind, std::size_t bytes)
{
    std::string after = held_.substr(bytes); // first, so that nothing is lost if it fails
    Piece piece{kind, std::move(held_), lines_before_, nullptr};
    held_ = std::move(after);
    clear_ = 0;
    piece.text.resize(bytes);
    if (kind == Piece::Kind::failed)
        piece.failure = std::exchange(failure_, nullptr);
    lines_before_ += static_cast<long>(line_feeds(piece.text));
    return piece;
}

} // namespace lagrange::machine
