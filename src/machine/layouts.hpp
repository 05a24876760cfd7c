// What lagrange-run writes: a layout is handed what ran and shows it. The
// values line (the usual output) and the table of X and value rows to plot
// see only each program's end; the trace (machine/trace.hpp) sees every
// line each X runs too. A layout never runs a program: the driver
// (machine/framing.hpp) does, and hands it the results.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/output.hpp"
#include "machine/faults.hpp"

namespace lagrange::machine {

// What a program's output shows where it has no value to show.
inline constexpr std::string_view kErrorMarker = "error";  // a fault
inline constexpr std::string_view kNoValueMarker = "none"; // an empty stack at END

// What a program left at one X: a value, or why there is none.
enum class ResultKind : std::uint8_t { value, error, none };

template <class Value>
struct Result {
    using Kind = ResultKind;
    Kind kind = Kind::none;
    const Value* value = nullptr; // when kind is value
};

// A line that ran at one X, with the stack it left, bottom first; the
// stack means nothing once a fault at that X happened.
template <class Value>
struct Step {
    long line;
    std::string_view text;
    std::span<const Value> stack;
    bool faulted;
};

// What the driver hands a layout. Each put writes one piece of output,
// which the driver has go out whole; wrote() follows the piece that ends a
// program once it went out, so a layout changes its state only for output
// that went out. A layout whose kShowsRuns holds sees each X run alone:
// where its run begins, each line it ran and each fault at it.
template <class L>
concept Layout = requires(L& layout, const L& fixed, Output& out,
                          std::span<const Result<typename L::Value>> results)
{
    typename L::Value;
    {
        L::kShowsRuns
        } -> std::convertible_to<bool>;
    // The program's end: one result per X.
    fixed.put_end(out, results);
    layout.wrote();
}
&&(!L::kShowsRuns || requires(L & layout, Output& out, std::size_t k,
                              const Step<typename L::Value>& step, const Fault& fault) {
    layout.put_x(out, k);
    layout.put_step(out, step);
    layout.put_fault(out, fault);
});

// The value at one X, or the marker in its place.
template <class Arithmetic>
void put_result(Output& out, const Result<typename Arithmetic::Value>& result)
{
    using Kind = typename Result<typename Arithmetic::Value>::Kind;
    switch (result.kind) {
    case Kind::value:
        Arithmetic::print(out, *result.value);
        break;
    case Kind::error:
        out.put(kErrorMarker);
        break;
    case Kind::none:
        out.put(kNoValueMarker);
        break;
    }
}

// The value at each X, separated by spaces, and the line feed: inlined
// where each program ends, as the usual run has no room for a call there.
template <class Arithmetic>
[[gnu::always_inline]] inline void
put_values_line(Output& out, std::span<const Result<typename Arithmetic::Value>> results)
{
    for (std::size_t k = 0; k < results.size(); ++k) {
        if (k > 0)
            out.put(" ");
        put_result<Arithmetic>(out, results[k]);
    }
    out.put("\n");
}

// One line per program: the value at each X, separated by spaces.
template <class Arithmetic>
class ValuesLayout {
public:
    using Value = typename Arithmetic::Value;
    static constexpr bool kShowsRuns = false;

    ValuesLayout(std::span<const Value> /*xs*/, std::span<const std::string_view> /*names*/) {}

    void put_end(Output& out, std::span<const Result<Value>> results) const
    {
        put_values_line<Arithmetic>(out, results);
    }
    void wrote() {}
};

// One "X value" row per X, X as the domain holds it, and an empty line
// between programs: the form in which plotting tools read separate data
// sets.
template <class Arithmetic>
class TableLayout {
public:
    using Value = typename Arithmetic::Value;
    static constexpr bool kShowsRuns = false;

    TableLayout(std::span<const Value> xs, std::span<const std::string_view> /*names*/) : xs_(xs) {}

    void put_end(Output& out, std::span<const Result<Value>> results) const
    {
        if (written_)
            out.put("\n");
        for (std::size_t k = 0; k < results.size(); ++k) {
            Arithmetic::print(out, xs_[k]);
            out.put(" ");
            put_result<Arithmetic>(out, results[k]);
            out.put("\n");
        }
    }
    void wrote() { written_ = true; }

private:
    std::span<const Value> xs_;
    bool written_ = false; // a table before this one
};

} // namespace lagrange::machine
