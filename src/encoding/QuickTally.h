#pragma once

// Plain types only: the AVX2 build of the tally includes this, and must take
// no inline function of a shared header with it.
#include "VectorInstructions.h"

#include <cstdint>

/// What one pass over a sample tells without a count per byte value: whether
/// it holds the bytes the encoding rules look for, and how many of each
/// line-break byte.
struct QuickTally
{
    std::uint8_t high = 0;          // the OR of every byte: bit 7 tells of high bytes
    std::uint8_t escape = 0;        // the others are nonzero when some byte shows the trait
    std::uint8_t zero = 0;
    std::uint8_t eucExcluded = 0;   // 0x7F to 0x8D, or 0x90 to 0xA0: no EUC-JP byte
    std::uint8_t multiByteSign = 0; // 0x80, or 0xFD and above
    std::uint32_t cr = 0;
    std::uint32_t lf = 0;
};

/// The tally of the `length` bytes at `bytes`.
QuickTally quickTally(const unsigned char *bytes, std::uint32_t length,
                      VectorInstructions instructions = VectorInstructions::Widest);
