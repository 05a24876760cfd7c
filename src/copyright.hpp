// What --version prints after the version line, in both programs.
#pragma once

#include <string_view>

namespace lagrange {

inline constexpr std::string_view kCopyright =
    "Copyright (c) 2026 The lagrange authors. License: MIT "
    "<https://opensource.org/licenses/MIT>.\n";

} // namespace lagrange
