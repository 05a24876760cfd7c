// The point tables of a case, as the case grammar fills them and the
// program layout reads them.
#pragma once

#include <cstdint>
#include <vector>

#include "generator/integer.hpp"

namespace lagrange::generator {

// The point tables: point i of a case is (x[i], y[i]), with the text of
// each number where the reader kept it, so that writing a number that was
// read is a copy of its text. A case overwrites the tables.
struct Points {
    std::vector<std::int32_t> x;
    std::vector<std::int32_t> y;
    std::vector<ShortDigits> x_digits;
    std::vector<ShortDigits> y_digits;
};

} // namespace lagrange::generator
