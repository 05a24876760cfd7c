// The input of a run on several threads, cut into pieces of whole
// programs. A piece ends just after an empty line, where every program
// before it is over and the next has not begun, so each piece runs alone
// on a driver of its own, its lines numbered on from those before it, and
// the pieces' outputs, joined in order, are what one driver writes for the
// whole input.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "common/stream.hpp"

namespace lagrange::machine {

// Where the whole programs of `bytes`, which begin at a line's start, end,
// cut at `least` bytes or past it where they can be: just past the first
// empty line that ends there, or else past the last one before it; 0
// where no line of them is empty.
std::size_t end_of_programs(std::string_view bytes, std::size_t least);

// How long the first program of `bytes`, which begin at a line's start,
// is at least: up to its first END line or empty line (a carriage return
// alone counting as empty), or all of them.
std::size_t first_program_size(std::string_view bytes);

// How many line feeds `bytes` hold: std::count's answer, faster.
std::size_t line_feeds(std::string_view bytes);

struct Piece {
    enum class Kind {
        programs, // whole programs, ending with an empty line
        last,     // the input's last bytes
        failed,   // the bytes read before the input failed, with the failure
        unended,  // no empty line within the most a piece may hold: a long
                  // program begun, the rest of the input following it
    };
    Kind kind = Kind::programs;
    std::string text;
    long lines_before = 0;      // the input's lines before it
    std::exception_ptr failure; // why the input failed, for Kind::failed
};

// The bytes of a piece, then the end of the input, or the failure the
// input met after them.
class PieceSource final : public Source {
public:
    explicit PieceSource(const Piece& piece) : piece_(piece) {}
    std::size_t read(std::span<char> into) override;
    // How many of its bytes were read.
    std::size_t served() const { return at_; }

private:
    const Piece& piece_;
    std::size_t at_ = 0;
};

// Bytes already read, then the rest of a source.
class ResumedSource final : public Source {
public:
    ResumedSource(std::string_view read, Source& rest) : read_(read), rest_(rest) {}
    std::size_t read(std::span<char> into) override;
    std::optional<std::uint64_t> remaining() const override;
    bool ready() const override { return !read_.empty() || rest_.ready(); }
    // The bytes already read that it has not served.
    std::string_view held() const { return read_; }

private:
    std::string_view read_;
    Source& rest_;
};

// How the input is cut: pieces of at least `least` bytes where it comes
// that fast, and at most `most` unless one program is longer; the output a
// worker holds before a piece stops; and how long a program is to run on
// every thread with its X split among them.
struct PieceSizes {
    std::size_t least;
    std::size_t most;
    std::size_t output;
    std::size_t split;

    // For a run at `xs` X: a piece's work stays about the same however
    // many X there are, and a program that fills one by itself is split.
    static PieceSizes at(std::size_t xs)
    {
        constexpr std::size_t kLeast = std::size_t{1} << 18;
        constexpr std::size_t kMost = std::size_t{1} << 22;
        const std::size_t least = std::max(kLeast / std::max<std::size_t>(xs, 1), kBlockSize / 16);
        return {least, kMost, kMost, least};
    }
};

class PieceReader {
public:
    // Pieces of at least `least` bytes where the input comes that fast,
    // and of at most `most` unless a program is longer.
    PieceReader(Source& in, std::size_t least, std::size_t most)
        : in_(in), least_(least), most_(most)
    {
    }

    // The next piece; nothing once the input has ended or a piece was its
    // last. A piece is handed on as soon as the input would keep it
    // waiting, so a process that writes a program and waits for its value
    // gets it.
    std::optional<Piece> next();

    // The bytes read and not yet in a piece, taken out: the rest of the
    // input follows them.
    std::string take_held() { return std::exchange(held_, {}); }

    // Goes on from `rest`, the bytes of a piece that were not run, which
    // follow `lines_before` lines, then the bytes held; and after them
    // reads no more if `input_ended`.
    void resume(std::string rest, long lines_before, bool input_ended);

private:
    std::optional<Piece> cut();
    // end_of_programs() of the bytes held.
    std::size_t end_of_held_programs();
    // Reads once more, noting the end of the input or its failure.
    void read_more();
    // The first `bytes` of those held, as a piece.
    Piece take(Piece::Kind kind, std::size_t bytes);

    Source& in_;
    const std::size_t least_;
    const std::size_t most_;
    std::string held_;      // read, not yet in a piece
    std::size_t clear_ = 0; // of held_, bytes known to hold no empty line
    long lines_before_ = 0;
    bool ended_ = false;
    std::exception_ptr failure_;
};

} // namespace lagrange::machine
