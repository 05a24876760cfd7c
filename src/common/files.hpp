// Files named on the command line, each opened for reading when its turn
// comes: lagrange's FILE operands and the file of lagrange-run's --x-from.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "common/stream.hpp"

namespace lagrange {

// Opens the file `name` for reading, as a source that closes it once
// destroyed, or throws std::system_error with the reason it cannot.
// Injectable, so that tests can serve files from memory.
using Open = std::function<std::unique_ptr<Source>(std::string_view name)>;

// The real one: open(2), read-only and closed on exec.
std::unique_ptr<Source> open_file(std::string_view name);

// The bytes of the file `name`, for a progress line's share: its size
// where it is a regular file, 0 where it cannot be looked at (opening it
// will say why), and nothing where it is something else, such as a pipe.
std::optional<std::uint64_t> file_size(std::string_view name);

} // namespace lagrange
