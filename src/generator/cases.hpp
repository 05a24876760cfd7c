// The case grammar: a count, then that many pairs x y, until a count of 0;
// a negative count has no pairs. Input that breaks it is refused with a
// message that names what was expected and where.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "generator/points.hpp"
#include "generator/reader.hpp"

namespace lagrange::generator {

// Bad input, with the message to report: "line L: expected ..., found ...".
class BadInput : public std::runtime_error {
public:
    BadInput(long line, const std::string& what);
};

struct Case {
    std::int32_t count;
    long ordinal; // in the stream, from 1
    long line;    // where its count stands
};

// Reads case number `ordinal` into `points`, which are left with exactly
// its points. A count of 0 ends the input. Throws BadInput.
Case read_case(Reader& reader, long ordinal, Points& points);

} // namespace lagrange::generator
