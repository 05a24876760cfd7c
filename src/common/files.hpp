// Files named on the command line, each opened for reading when its turn
// comes: lagrange's FILE operands and the file of lagrange-run's --x-from.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "common/stream.hpp"

namespace lagrange {

// Opens the file `name` for reading, as a source that closes it once
// destroyed, or throws std::system_error with the reason it cannot.
// Injectable, so that tests can serve files from memory.
using Open = std::function<std::unique_ptr<Source>(std::string_view name)>;

// The real one: open(2), read-only and closed on exec.
std::unique_ptr<Source> open_file(std::string_view name);

} // namespace lagrange
