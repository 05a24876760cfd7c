// Splits the input into white-space separated tokens and reads each as a
// 32-bit signed integer, the way "%d" reads one, keeping line numbers for
// messages.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "stream.hpp"

namespace lagrange {

struct Token {
    enum class Kind { integer, end, not_integer, out_of_range };

    Kind kind = Kind::end;
    std::int32_t value = 0;
    long line = 1; // where the token starts; at the end, the input's last line

    // The token as written, quoted and escaped for a message, cut if long.
    std::string quoted() const;

private:
    friend class Reader;
    static constexpr std::size_t kShown = 32;
    void keep(char c);

    std::array<char, kShown> shown_{};
    std::size_t shown_size_ = 0;
    bool cut_ = false;
};

class Reader {
public:
    // before_wait runs whenever the reader is about to ask the source for
    // more bytes, which may block.
    Reader(Source& source, std::function<void()> before_wait);

    // The next token; once the input has ended, always a token of kind end.
    Token next();

private:
    static constexpr int kEnd = -1;
    int get();
    int skip_space();
    bool refill();
    long last_line() const;

    Source& source_;
    std::function<void()> before_wait_;
    std::vector<char> buffer_;
    const char* pos_ = nullptr;
    const char* end_ = nullptr;
    bool ended_ = false;
    long line_ = 1;
    int last_ = kEnd;
};

} // namespace lagrange
