// What the two exact domains share. A value is held in machine words while
// they hold it, which is where nearly every value of a program stays; only
// the step that leaves the words goes to GMP, and its result comes back to
// words as soon as they hold it again.
//
// Each stack slot keeps its GMP number, so that its limbs are reused, but
// its storage follows what it holds: a step takes capacity for its result's
// bound before GMP runs, and a slot keeps at most twice what it holds, and
// little once it holds a word or nothing.
#pragma once

#include <gmp.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "common/gmp_values.hpp"
#include "common/output.hpp"
#include "machine/literal.hpp"

namespace lagrange::machine::exact {

enum class Step { add, subtract, multiply, divide };

// The largest magnitude of a word: that of the most negative one.
inline constexpr std::uint64_t kMaxMagnitude = std::uint64_t{1} << 63;

// GMP's own step, a op b into `into`, which may be either of them; integer
// division truncates.
void step(Step step, mpz_ptr into, mpz_srcptr a, mpz_srcptr b);
void step(Step step, mpq_ptr into, mpq_srcptr a, mpq_srcptr b);

// Grows `into`, before GMP runs, to hold any result of a op b. GMP may free
// a destination's block before it has its new one, so memory running out
// there could leave it pointing at a freed block; grown first, it keeps its
// old block if the request fails, and GMP then asks for none.
void reserve_for(Step step, mpz_ptr into, mpz_srcptr a, mpz_srcptr b);
void reserve_for(Step step, mpq_ptr into, mpq_srcptr a, mpq_srcptr b);

// A NUM operand's decimal digits, with its sign, as an integer or fraction.
void set_digits(mpz_ptr to, std::string_view digits, bool negative);
void set_digits(mpq_ptr to, std::string_view digits, bool negative);

// -x, in place.
void negate(mpz_ptr x);
void negate(mpq_ptr x);

// How many limbs x has space for: its capacity.
std::size_t capacity_of(mpz_srcptr x);
std::size_t capacity_of(mpq_srcptr x);

// Gives back what x holds beyond twice its size (trim_storage), and beyond
// a few limbs once it holds nothing that is still used (release).
void trim_storage(mpz_ptr x);
void trim_storage(mpq_ptr x);
void release(mpz_ptr x);
void release(mpq_ptr x);

// Writes x in decimal, as p or p/q.
void print(Output& out, mpz_srcptr x);
void print(Output& out, mpq_srcptr x);

// A value: in `big` when is_big, in `words` otherwise.
template <class Words, class Big>
struct Value {
    Words words{};
    bool is_big = false;
    Big big;
};

// The word-or-GMP handling of a domain whose Traits say how words and GMP
// numbers meet: widen() puts words into a GMP number, narrow() takes one
// back into words if they hold it, from_word() reads a NUM operand that
// fits a word, print_words() writes words into kWordsRoom bytes, and
// release() lets a Big that is no longer used keep little memory. A Big
// gives its GMP number by get(), which may first settle what the domain
// has left pending in it (machine/gathered_sum.hpp).
template <class Traits>
class WordsOrGmp {
public:
    using Words = typename Traits::Words;
    using Big = typename Traits::Big;
    using Value = exact::Value<Words, Big>;

    // Reads a NUM operand once, for every stack that pushes it.
    bool load(const Literal& literal)
    {
        if (!literal.wide && literal.magnitude <= kMaxMagnitude - (literal.negative ? 0 : 1)) {
            literal_.words = Traits::from_word(static_cast<std::int64_t>(
                literal.negative ? 0 - literal.magnitude : literal.magnitude));
            literal_.is_big = false;
        } else {
            exact::set_digits(literal_.big.get(), literal.digits(), literal.negative);
            literal_.is_big = true;
        }
        return true;
    }
    void push_literal(Value& to) const { copy(to, literal_); }

    // Every integer is a value.
    static constexpr bool holds_word(std::int64_t /*word*/) { return true; }
    static void push_word(Value& to, std::int64_t word)
    {
        to.words = Traits::from_word(word);
        discard(to);
    }

    // A word's copy is inline in the machine's loop; GMP's is a call.
    static void copy(Value& to, const Value& from)
    {
        if (from.is_big || to.is_big) [[unlikely]]
            copy_big(to, from);
        else
            to.words = from.words;
    }

    static void swap(Value& a, Value& b)
    {
        std::swap(a.words, b.words);
        std::swap(a.is_big, b.is_big);
        if (a.is_big || b.is_big)
            a.big.swap(b.big);
    }

    // A value that is no longer used keeps little of GMP's memory.
    static void discard(Value& v)
    {
        if (v.is_big) [[unlikely]] {
            Traits::release(v.big);
            v.is_big = false;
        }
    }

    static void print(Output& out, const Value& v)
    {
        if (v.is_big) {
            exact::print(out, v.big.get());
            return;
        }
        char* at = out.room(Traits::kWordsRoom).data();
        out.advance(Traits::print_words(at, v.words));
    }

protected:
    // The step in GMP, for operands or a result beyond the words. b is
    // consumed, as the machine drops it after every step: the result takes
    // the larger of the two blocks, so that a value that grows step by step
    // stays in one block rather than moving to a new one each time, which
    // would leave the heap strewn with blocks too small to use again.
    void in_gmp(Value& a, Value& b, Step s)
    {
        const auto into = a.big.get();
        const bool take_b = b.is_big && (!a.is_big || capacity_of(b.big.get()) > capacity_of(into));
        if (take_b)
            a.big.swap(b.big); // into holds b's value, b.big a's
        else if (!a.is_big)
            Traits::widen(into, a.words);
        // At most one operand is in words here, and it alone uses the scratch.
        const auto first = take_b ? (a.is_big ? b.big.get() : widened(a.words)) : into;
        const auto second = take_b ? into : (b.is_big ? b.big.get() : widened(b.words));
        reserve_for(s, into, first, second);
        step(s, into, first, second);
        a.is_big = true;
        if (b.is_big || take_b)
            Traits::release(b.big);
        b.is_big = false;
        move_to_words_if_fits(a);
    }

    // -a, for a value in GMP or one that leaves the words.
    static void negate_in_gmp(Value& a)
    {
        if (!a.is_big) {
            Traits::widen(a.big.get(), a.words);
            a.is_big = true;
        }
        exact::negate(a.big.get());
        move_to_words_if_fits(a);
    }

    // Back to words when they hold the value again.
    static void move_to_words_if_fits(Value& v)
    {
        if (Traits::narrow(v.words, v.big.get())) {
            v.is_big = false;
            Traits::release(v.big);
        } else {
            trim_storage(v.big.get());
        }
    }

private:
    [[gnu::noinline]] static void copy_big(Value& to, const Value& from)
    {
        to.words = from.words;
        if (from.is_big) {
            Traits::set(to.big.get(), from.big.get());
            trim_storage(to.big.get());
        } else {
            Traits::release(to.big);
        }
        to.is_big = from.is_big;
    }

    auto widened(const Words& words)
    {
        Traits::widen(scratch_.get(), words);
        return scratch_.get();
    }

    Value literal_;
    Big scratch_; // a word-sized operand, as a GMP number
};

} // namespace lagrange::machine::exact
