// A domain whose every step is a call: the machines that write a table or
// a trace run on it, so that their copies of the machine's loop take none
// of the inlining the optimizer can afford from the usual machine's, and
// the usual run stays the code it was.
#pragma once

#include <cstdint>

#include "machine/literal.hpp"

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
    [[gnu::cold, gnu::noinline]] static void push_word(Value& to, std::int64_t word)
    {
        Domain::push_word(to, word);
    }
    [[gnu::cold, gnu::noinline]] static void discard(Value& v) { Domain::discard(v); }
    [[gnu::cold, gnu::noinline]] static void swap(Value& a, Value& b) { Domain::swap(a, b); }
    [[gnu::cold, gnu::noinline]] static void negate(Value& a) { Domain::negate(a); }
    [[gnu::cold, gnu::noinline]] void add(Value& a, Value& b) { Domain::add(a, b); }
    [[gnu::cold, gnu::noinline]] void subtract(Value& a, Value& b) { Domain::subtract(a, b); }
    [[gnu::cold, gnu::noinline]] void multiply(Value& a, Value& b) { Domain::multiply(a, b); }
    [[gnu::cold, gnu::noinline]] bool divide(Value& a, Value& b) { return Domain::divide(a, b); }
};

} // namespace lagrange::machine
