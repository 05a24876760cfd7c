// The machine's stacks, one for each X, interleaved: entry `level` (0 at
// the bottom) of stack k is slot level * width + k, so that a step takes
// every stack's values in one sweep. The slots are kept from program to
// program and grow a level at a time; a value that is no longer used is
// discarded at once, keeping little memory.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace lagrange::machine {

template <class Arithmetic>
class Stacks {
public:
    using Value = typename Arithmetic::Value;

    explicit Stacks(std::size_t width) : width_(width), slots_(width) {}

    // Where the stacks stand: their slots and their depth. The tight loop
    // holds a copy in locals, where the compiler can keep it in registers,
    // and saves it back when it leaves.
    struct Cursor {
        Value* slots;
        std::size_t depth;
    };

    Cursor cursor() { return {slots_.data(), depth_}; }
    void save(const Cursor& at) { depth_ = at.depth; }

    std::size_t width() const { return width_; }
    std::size_t depth() const { return depth_; }

    // Adds a level to every stack when all of its slots are in use.
    [[gnu::always_inline]] void grow_if_full(Cursor& at)
    {
        if (at.depth == levels_) [[unlikely]] {
            add_level();
            at.slots = slots_.data();
        }
    }

    // The stacks hold `x` alone, one value for each stack; what they held
    // before is discarded.
    void start(std::span<const Value> x)
    {
        for (std::size_t depth = 1; depth < depth_; ++depth)
            discard_level(depth);
        for (std::size_t k = 0; k < width_; ++k)
            Arithmetic::copy(slots_[k], x[k]);
        depth_ = 1;
    }

    // Every value is discarded, with the memory it kept.
    void clear()
    {
        for (std::size_t depth = 0; depth < levels_; ++depth)
            discard_level(depth);
        depth_ = 0;
    }

    // The one stack, bottom first, of stacks for a single X.
    std::span<const Value> column() const { return {slots_.data(), depth_}; }
    Value& bottom() { return slots_.front(); }
    const Value& at(std::size_t level, std::size_t k) const { return slots_[level * width_ + k]; }

private:
    void discard_level(std::size_t depth)
    {
        for (Value& v : std::span(slots_.data() + depth * width_, width_))
            Arithmetic::discard(v);
    }

    [[gnu::noinline]] void add_level()
    {
        slots_.resize((levels_ + 1) * width_);
        ++levels_;
    }

    std::size_t width_; // the number of X
    std::vector<Value> slots_;
    std::size_t levels_ = 1; // of slots_
    std::size_t depth_ = 0;
};

} // namespace lagrange::machine
