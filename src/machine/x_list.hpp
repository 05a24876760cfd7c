// The X of a run as written: those of the command line, then the words of
// the file that --x-from names. The names outlive the run, as the trace
// and the messages show each X as written.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/stream.hpp"

namespace lagrange::machine {

class XList {
public:
    explicit XList(std::span<const std::string_view> operands);

    // The names view the file's bytes where they lie, so the list stays
    // where it was made.
    XList(const XList&) = delete;
    XList& operator=(const XList&) = delete;

    // Reads `file`, the one of --x-from, to its end and takes its words,
    // separated by any white space, after the X of the command line. Once
    // only, as the list holds one file. Throws what the file throws.
    void read_words(Source& file);

    // Every X as written, in order.
    std::span<const std::string_view> names() const { return names_; }

    // The line of the file that X number k stands on, counted from 1, or
    // nothing for an X of the command line.
    std::optional<long> line_of(std::size_t k) const;

private:
    std::string file_; // the bytes the file's names view
    std::vector<std::string_view> names_;
    std::size_t operands_;
};

} // namespace lagrange::machine
