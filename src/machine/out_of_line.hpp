// A domain whose every step is a call: the machines that write a table or
// a trace run on it, so that their copies of the machine's loop take none
// of the inlining the optimizer can afford from the usual machine's, and
// the usual run stays the code it was.
#pragma once

#include "machine/decoder.hpp"

namespace lagrange::machine {

template <class Domain>
class OutOfLine : public Domain {
public:
    using Value = typename Domain::Value;

    [[gnu::cold, gnu::noinline]] void load(const Literal& literal) { Domain::load(literal); }
    [[gnu::cold, gnu::noinline]] void push_literal(Value& to) const { Domain::push_literal(to); }
    [[gnu::cold, gnu::noinline]] static void copy(Value& to, const Value& from)
    {
        Domain::copy(to, from);
    }
    [[gnu::cold, gnu::noinline]] static void drop(Value& v) { Domain::drop(v); }
    [[gnu::cold, gnu::noinline]] static void swap(Value& a, Value& b) { Domain::swap(a, b); }
    [[gnu::cold, gnu::noinline]] static void negate(Value& a) { Domain::negate(a); }
    [[gnu::cold, gnu::noinline]] void add(Value& a, Value& b) { Domain::add(a, b); }
    [[gnu::cold, gnu::noinline]] void subtract(Value& a, Value& b) { Domain::subtract(a, b); }
    [[gnu::cold, gnu::noinline]] void multiply(Value& a, Value& b) { Domain::multiply(a, b); }
    [[gnu::cold, gnu::noinline]] bool divide(Value& a, Value& b) { return Domain::divide(a, b); }
};

} // namespace lagrange::machine
