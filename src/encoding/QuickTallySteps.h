#pragma once

// The tally's steps over whole vectors of bytes, for any vector width. Each
// file that includes this gets a copy of its own (an unnamed namespace), and
// it calls no shared inline function: the AVX2 build's code must never stand
// in for the baseline's.

#include "QuickTally.h"

namespace {

// `Lanes` gives the vector type, its width in bytes and the operations on it.
// The flags stay in registers to the end; the line breaks are counted in
// byte lanes, summed before a lane can overflow. Returns how many bytes the
// steps covered.
template <typename Lanes>
std::uint32_t tallySteps(const unsigned char *bytes, std::uint32_t length, QuickTally &tally)
{
    using Vector = typename Lanes::Vector;
    constexpr std::uint32_t kStepsPerSum = 255;
    Vector high = Lanes::zero();
    Vector escape = high, zero = high, eucExcluded = high, sign = high;
    std::uint32_t at = 0;
    while (length - at >= Lanes::kWidth) {
        const std::uint32_t wholeSteps = (length - at) / Lanes::kWidth;
        const std::uint32_t steps = wholeSteps < kStepsPerSum ? wholeSteps : kStepsPerSum;
        Vector cr = Lanes::zero(), lf = cr;
        for (std::uint32_t step = 0; step < steps; ++step, at += Lanes::kWidth) {
            const Vector v = Lanes::load(bytes + at);
            high = Lanes::either(high, v);
            escape = Lanes::either(escape, Lanes::equalTo(v, 0x1B));
            zero = Lanes::either(zero, Lanes::equalTo(v, 0x00));
            eucExcluded = Lanes::either(eucExcluded, Lanes::either(Lanes::inRange(v, 0x7F, 0x8D), Lanes::inRange(v, 0x90, 0xA0)));
            sign = Lanes::either(sign, Lanes::either(Lanes::equalTo(v, 0x80), Lanes::inRange(v, 0xFD, 0xFF)));
            // A match is -1 in its lane: subtracting it counts one.
            cr = Lanes::minus(cr, Lanes::equalTo(v, '\r'));
            lf = Lanes::minus(lf, Lanes::equalTo(v, '\n'));
        }
        tally.cr += Lanes::laneSum(cr);
        tally.lf += Lanes::laneSum(lf);
    }
    tally.high |= Lanes::laneOr(high);
    tally.escape |= Lanes::anyLane(escape);
    tally.zero |= Lanes::anyLane(zero);
    tally.eucExcluded |= Lanes::anyLane(eucExcluded);
    tally.multiByteSign |= Lanes::anyLane(sign);
    return at;
}

} // namespace
