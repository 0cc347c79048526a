#pragma once

// The UTF-8 shape test over whole vectors of bytes, for any vector width.
// Each file that includes this gets a copy of its own (an unnamed namespace),
// and it calls no shared inline function: the AVX2 build's code must never
// stand in for the baseline's.

#include <cstdint>

namespace {

// Each step judges a vector of bytes at once, a lane per byte, the verdict in
// the lane's top bit. `Lanes` gives the vector type, its width in bytes and
// the operations on it.

// How far a lead reaches: a vector's verdict needs as many bytes before it.
constexpr std::uint32_t kReach = 5;

// The lanes of the vector at `at` whose byte breaks the shape: a continuation
// byte that no lead asks for, another byte where a lead asks for one, or a
// byte that starts no character. Reads the kReach bytes before `at` too, by
// loads that start there: shifting bytes across two vectors costs SSE2 three
// instructions a shift. Always inlined: left a call, it builds its constants
// anew for each vector.
template <typename Lanes>
__attribute__((always_inline)) inline typename Lanes::Vector shapeBreaks(const unsigned char *at)
{
    // A lead from 0xC0 on asks for the byte after it, from 0xE0 on also the
    // second after it, and so on to the fifth for leads from 0xFC on.
    const auto wanted = Lanes::either(
        Lanes::either(Lanes::atLeast(Lanes::load(at - 1), 0xC0), Lanes::atLeast(Lanes::load(at - 2), 0xE0)),
        Lanes::either(Lanes::either(Lanes::atLeast(Lanes::load(at - 3), 0xF0), Lanes::atLeast(Lanes::load(at - 4), 0xF8)),
                      Lanes::atLeast(Lanes::load(at - 5), 0xFC)));
    const auto bytes = Lanes::load(at);
    return Lanes::either(Lanes::differ(wanted, Lanes::continuations(bytes)), Lanes::atLeast(bytes, 0xFE));
}

// The top bits of the breaks among the `count` (at most a vector's width)
// bytes at `bytes`, judged in a copy with zeros around it, so that no load
// reaches outside the input. The `before` bytes just before them (at most
// kReach) are copied too, for their leads. Zeros are ASCII: they ask for
// nothing, and what a lead asks of them beyond the end is left out.
template <typename Lanes>
std::uint32_t breaksInCopy(const unsigned char *bytes, std::uint32_t before, std::uint32_t count)
{
    unsigned char copy[kReach + Lanes::kWidth] = {};
    __builtin_memcpy(copy + kReach - before, bytes - before, before + count);
    const std::uint32_t inCount = count == Lanes::kWidth ? ~std::uint32_t(0) : (std::uint32_t(1) << count) - 1;
    return Lanes::topBits(shapeBreaks<Lanes>(copy + kReach)) & inCount;
}

// True when the `length` bytes at `bytes` have the shape of UTF-8.
template <typename Lanes>
bool shapeFits(const unsigned char *bytes, std::uint32_t length)
{
    // The first vector has no bytes before it, and the last may be cut short:
    // both are judged in a copy. Most samples that are not UTF-8 show it
    // early: stop at the first break.
    if (length == 0)
        return true; // and an empty input may have no address to copy from
    const std::uint32_t first = length < Lanes::kWidth ? length : Lanes::kWidth;
    if (breaksInCopy<Lanes>(bytes, 0, first) != 0)
        return false;
    std::uint32_t at = first;
    for (; length - at >= Lanes::kWidth; at += Lanes::kWidth) {
        if (Lanes::topBits(shapeBreaks<Lanes>(bytes + at)) != 0)
            return false;
    }
    return at == length || breaksInCopy<Lanes>(bytes + at, kReach, length - at) == 0;
}

} // namespace
