#pragma once

#include <QtGlobal>

/// What one pass over a sample tells without a count per byte value: whether
/// it holds the bytes the encoding rules look for, and how many of each
/// line-break byte.
struct QuickTally
{
    uchar high = 0;          // the OR of every byte: bit 7 tells of high bytes
    uchar escape = 0;        // the others are nonzero when some byte shows the trait
    uchar zero = 0;
    uchar eucExcluded = 0;   // 0x7F to 0x8D, or 0x90 to 0xA0: no EUC-JP byte
    uchar multiByteSign = 0; // 0x80, or 0xFD and above
    quint32 cr = 0;
    quint32 lf = 0;
};

/// The tally of the `length` bytes at `bytes`.
QuickTally quickTally(const uchar *bytes, quint32 length);
