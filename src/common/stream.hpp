// The two ends of a filter: where input bytes come from and where output
// bytes go. The tools use file descriptors; their tests use memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>

namespace lagrange {

// How much both programs read and write at a time: a pipe's capacity on
// Linux, so that one read or write moves what a pipe holds.
inline constexpr std::size_t kBlockSize = std::size_t{1} << 16;

// What a source throws when its input cannot be read: a kind of its own,
// so that a filter of several inputs can tell it from a failed write,
// which ends the whole run where a failed read ends only its input.
class ReadError : public std::system_error {
public:
    using std::system_error::system_error;
};

// read() fills a prefix of `into` and returns its length: 0 only at the end
// of input. It throws ReadError when the input cannot be read.
class Source {
public:
    virtual ~Source() = default;
    virtual std::size_t read(std::span<char> into) = 0;

    // Hands back the last `bytes` bytes read, unused, where the source can
    // take them back; elsewhere they are simply dropped.
    virtual void give_back(std::size_t bytes) { static_cast<void>(bytes); }

    // The bytes left to read, where the source can tell: from where a
    // regular file stands to its end. Nothing for a pipe or a terminal.
    virtual std::optional<std::uint64_t> remaining() const { return std::nullopt; }

    // Whether a read now would return without waiting for a writer: a
    // pipe with nothing in it would wait.
    virtual bool ready() const { return true; }
};

// write() takes all of `bytes`, or throws std::system_error.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void write(std::string_view bytes) = 0;
};

// A descriptor as the parent hands it over: one left non-blocking is
// waited on until it is ready, as if it blocked.
class FdSource final : public Source {
public:
    explicit FdSource(int fd) : fd_(fd) {}
    std::size_t read(std::span<char> into) override;

    // A file that can seek is left just past the bytes used, so that its
    // next reader gets the rest; a pipe cannot take anything back.
    void give_back(std::size_t bytes) override;

    std::optional<std::uint64_t> remaining() const override;
    bool ready() const override;

private:
    int fd_;
};

class FdSink final : public Sink {
public:
    explicit FdSink(int fd) : fd_(fd) {}
    void write(std::string_view bytes) override;

private:
    int fd_;
};

} // namespace lagrange
