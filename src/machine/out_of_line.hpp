// A domain whose every step is a call: the machines that write a table or
// a trace run on it, so that their copies of the machine's loop take none
// of the inlining the optimizer can afford from the usual machine's, whose
// rational rows it keeps some 0.4 instructions per line lower.
//
// It holds its domain rather than deriving from it, so that a step the
// machine asks for and this does not pass on fails to compile rather than
// being inherited in its inline form.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "common/output.hpp"
#include "machine/domain.hpp"
#include "machine/literal.hpp"
#include "machine/x_text.hpp"

namespace lagrange::machine {

template <class Arithmetic>
class OutOfLine {
public:
    using Value = typename Arithmetic::Value;

    explicit OutOfLine(Arithmetic domain) : domain_(std::move(domain)) {}

    XReading<Value> parse(std::string_view text) const { return domain_.parse(text); }
    [[gnu::cold, gnu::noinline]] bool load(const Literal& literal) { return domain_.load(literal); }
    [[gnu::cold, gnu::noinline]] void push_literal(Value& to) const { domain_.push_literal(to); }
    bool holds_word(std::int64_t word) const { return domain_.holds_word(word); }
    [[gnu::cold, gnu::noinline]] static void copy(Value& to, const Value& from)
    {
        Arithmetic::copy(to, from);
    }
    [[gnu::cold, gnu::noinline]] void push_word(Value& to, std::int64_t word)
    {
        domain_.push_word(to, word);
    }
    [[gnu::cold, gnu::noinline]] static void discard(Value& v) { Arithmetic::discard(v); }
    [[gnu::cold, gnu::noinline]] static void swap(Value& a, Value& b) { Arithmetic::swap(a, b); }
    [[gnu::cold, gnu::noinline]] void negate(Value& a) { domain_.negate(a); }
    [[gnu::cold, gnu::noinline]] void add(Value& a, Value& b) { domain_.add(a, b); }
    [[gnu::cold, gnu::noinline]] void subtract(Value& a, Value& b) { domain_.subtract(a, b); }
    [[gnu::cold, gnu::noinline]] void multiply(Value& a, Value& b) { domain_.multiply(a, b); }
    [[gnu::cold, gnu::noinline]] Division divide(Value& a, Value& b)
    {
        return domain_.divide(a, b);
    }
    [[gnu::cold, gnu::noinline]] static void print(Output& out, const Value& v)
    {
        Arithmetic::print(out, v);
    }

private:
    Arithmetic domain_;
};

} // namespace lagrange::machine
