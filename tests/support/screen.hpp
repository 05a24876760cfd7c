// What a terminal shows of the bytes written to it, for the tests of the
// progress line: it must leave nothing behind, and no message may share a
// line with it. And a clock for those tests, that moves by hand.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/progress.hpp"

namespace lagrange::testing {

// A carriage return goes back to the start of the line, a line feed to the
// start of the next, and any other byte takes the place under the cursor;
// spaces at the end of a line are not seen, so they are left out.
inline std::string screen(std::string_view bytes)
{
    std::vector<std::string> rows(1);
    std::size_t column = 0;
    for (const char c : bytes) {
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            rows.emplace_back();
            column = 0;
        } else if (column < rows.back().size()) {
            rows.back()[column++] = c;
        } else {
            rows.back() += c;
            ++column;
        }
    }
    std::string shown;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        shown += rows[k].substr(0, rows[k].find_last_not_of(' ') + 1);
        if (k + 1 < rows.size())
            shown += '\n';
    }
    return shown;
}

// A clock that moves on by `step` each time it is read, and counts the
// readings.
struct SteppingClock {
    std::chrono::nanoseconds step = std::chrono::milliseconds(100);
    std::chrono::nanoseconds now{0};
    int readings = 0;

    Clock clock()
    {
        return [this] {
            ++readings;
            return now += step;
        };
    }
};

} // namespace lagrange::testing
