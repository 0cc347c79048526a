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

// The lanes whose byte breaks the shape: a continuation byte that no lead
// asks for, another byte where a lead asks for one, or a byte that starts no
// character. `previous` holds the bytes just before, whose leads reach in.
template <typename Lanes>
typename Lanes::Vector shapeBreaks(typename Lanes::Vector bytes, typename Lanes::Vector previous)
{
    // A lead from 0xC0 on asks for the byte after it, from 0xE0 on also the
    // second after it, and so on to the fifth for leads from 0xFC on.
    const auto wanted = Lanes::either(
        Lanes::either(Lanes::atLeast(Lanes::template shiftedIn<1>(bytes, previous), 0xC0),
                      Lanes::atLeast(Lanes::template shiftedIn<2>(bytes, previous), 0xE0)),
        Lanes::either(Lanes::either(Lanes::atLeast(Lanes::template shiftedIn<3>(bytes, previous), 0xF0),
                                    Lanes::atLeast(Lanes::template shiftedIn<4>(bytes, previous), 0xF8)),
                      Lanes::atLeast(Lanes::template shiftedIn<5>(bytes, previous), 0xFC)));
    return Lanes::either(Lanes::differ(wanted, Lanes::continuations(bytes)), Lanes::atLeast(bytes, 0xFE));
}

// True when the `length` bytes at `bytes` have the shape of UTF-8.
template <typename Lanes>
bool shapeFits(const unsigned char *bytes, std::uint32_t length)
{
    using Vector = typename Lanes::Vector;
    Vector previous = Lanes::zero();
    std::uint32_t at = 0;
    for (; length - at >= Lanes::kWidth; at += Lanes::kWidth) {
        const Vector vector = Lanes::load(bytes + at);
        // Most samples that are not UTF-8 show it early: stop at the first break.
        if (Lanes::topBits(shapeBreaks<Lanes>(vector, previous)) != 0)
            return false;
        previous = vector;
    }
    if (at == length)
        return true;
    // The rest is padded with zeros; what its leads ask beyond the end is not
    // looked at, because a sample may end anywhere in a file.
    const std::uint32_t rest = length - at;
    unsigned char padded[Lanes::kWidth] = {};
    for (std::uint32_t i = 0; i < rest; ++i)
        padded[i] = bytes[at + i];
    const std::uint32_t inRest = (std::uint32_t(1) << rest) - 1;
    return (Lanes::topBits(shapeBreaks<Lanes>(Lanes::load(padded), previous)) & inRest) == 0;
}

} // namespace
