// What lagrange-run writes at each program's end: the values line (the
// usual output), or a table of X and value rows to plot; the trace, which
// shows every line, is machine/trace.hpp.
//
// An Ending is what the framing hands a program's end (machine/framing.hpp):
// width() is how many X its machine runs side by side; started() and, where
// kSeesLines, ran() see the program as it runs; closing() may write what
// comes before the program's last piece; put() writes that piece, which
// goes out whole or not at all, and wrote() follows once it went out, so
// that an Ending changes its state only for output that went out.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/output.hpp"
#include "machine/machine.hpp"

namespace lagrange::machine {

// What a program's output shows where it has no value to show.
inline constexpr std::string_view kErrorMarker = "error";  // a fault
inline constexpr std::string_view kNoValueMarker = "none"; // an empty stack at END

// The value a program leaves at X number k, or the marker in its place.
template <class Arithmetic>
void put_value(Output& out, const MachineView<typename Arithmetic::Value>& view, std::size_t k)
{
    if (view.failed(k))
        out.put(kErrorMarker);
    else if (view.depth == 0)
        out.put(kNoValueMarker);
    else
        Arithmetic::print(out, view.at(0, k));
}

// The value at each X, separated by spaces, and the line feed.
template <class Arithmetic>
void put_values_line(Output& out, const MachineView<typename Arithmetic::Value>& view)
{
    for (std::size_t k = 0; k < view.width; ++k) {
        if (k > 0)
            out.put(" ");
        put_value<Arithmetic>(out, view, k);
    }
    out.put("\n");
}

// What an Ending that only writes each program's end does while it runs.
template <class Arithmetic>
struct PlainEnding {
    static constexpr bool kSeesLines = false;

    static std::size_t width(std::size_t xs) { return xs; }
    void started(long /*line*/) {}
    template <class Running>
    void closing(Running& /*machine*/)
    {
    }
};

// One line per program: the value at each X, separated by spaces.
template <class Arithmetic>
class ValuesLayout : public PlainEnding<Arithmetic> {
public:
    void put(Output& out, const MachineView<typename Arithmetic::Value>& view) const
    {
        put_values_line<Arithmetic>(out, view);
    }
    void wrote() {}
};

// One "X value" row per X, X as the domain holds it, and an empty line
// between programs: the form in which plotting tools read separate data
// sets.
template <class Arithmetic>
class TableLayout : public PlainEnding<Arithmetic> {
public:
    void put(Output& out, const MachineView<typename Arithmetic::Value>& view) const
    {
        if (written_)
            out.put("\n");
        for (std::size_t k = 0; k < view.width; ++k) {
            Arithmetic::print(out, view.xs[k]);
            out.put(" ");
            put_value<Arithmetic>(out, view, k);
            out.put("\n");
        }
    }
    void wrote() { written_ = true; }

private:
    bool written_ = false; // a table before this one
};

} // namespace lagrange::machine
