// The two ends of the filter: where input bytes come from and where output
// bytes go. The tool uses file descriptors; tests and the fuzzer use memory.
#pragma once

#include <cstddef>
#include <limits>
#include <span>
#include <string>
#include <string_view>

namespace lagrange {

// read() fills a prefix of `into` and returns its length: 0 only at the end
// of input. It throws std::system_error when the input cannot be read.
class Source {
public:
    virtual ~Source() = default;
    virtual std::size_t read(std::span<char> into) = 0;
};

// write() takes all of `bytes`, or throws std::system_error.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void write(std::string_view bytes) = 0;
};

class FdSource final : public Source {
public:
    explicit FdSource(int fd) : fd_(fd) {}
    std::size_t read(std::span<char> into) override;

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

// Serves bytes held in memory, at most `chunk` of them per read, so that a
// test can cut the input at any point a pipe might.
class MemorySource final : public Source {
public:
    explicit MemorySource(std::string_view bytes,
                          std::size_t chunk = std::numeric_limits<std::size_t>::max())
        : rest_(bytes), chunk_(chunk == 0 ? 1 : chunk)
    {
    }
    std::size_t read(std::span<char> into) override;

private:
    std::string_view rest_;
    std::size_t chunk_;
};

class StringSink final : public Sink {
public:
    void write(std::string_view bytes) override { text.append(bytes); }
    std::string text;
};

} // namespace lagrange
