#include "QuickTally.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr uchar kLineFeed = 0x0A;
constexpr uchar kCarriageReturn = 0x0D;
constexpr uchar kEscape = 0x1B;

void tallyByte(uchar byte, QuickTally &tally)
{
    tally.high |= byte;
    tally.escape |= byte == kEscape;
    tally.zero |= byte == 0;
    tally.eucExcluded |= (uchar(byte - 0x7F) <= 0x8D - 0x7F) | (uchar(byte - 0x90) <= 0xA0 - 0x90);
    tally.multiByteSign |= (byte == 0x80) | (byte >= 0xFD);
    tally.cr += byte == kCarriageReturn;
    tally.lf += byte == kLineFeed;
}

#if defined(__SSE2__)
// The whole search runs this over every post it reads: sixteen bytes a step,
// with the flags kept in registers until the end and the line breaks counted
// in byte-sized lanes, summed before they can overflow.

// 0xFF in each lane whose byte lies in `first` to `last`.
inline __m128i inRange(__m128i bytes, uchar first, uchar last)
{
    const __m128i offset = _mm_sub_epi8(bytes, _mm_set1_epi8(char(first)));
    return _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(char(last - first))), offset);
}

inline __m128i equalTo(__m128i bytes, uchar value)
{
    return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(char(value)));
}

// The sum of the sixteen byte lanes of `counts`.
inline quint32 laneSum(__m128i counts)
{
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    return quint32(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
}

inline uchar anyLane(__m128i flags)
{
    return _mm_movemask_epi8(flags) != 0;
}

// The OR of the sixteen byte lanes of `bytes`.
inline uchar laneOr(__m128i bytes)
{
    bytes = _mm_or_si128(bytes, _mm_srli_si128(bytes, 8));
    bytes = _mm_or_si128(bytes, _mm_srli_si128(bytes, 4));
    bytes = _mm_or_si128(bytes, _mm_srli_si128(bytes, 2));
    bytes = _mm_or_si128(bytes, _mm_srli_si128(bytes, 1));
    return uchar(_mm_cvtsi128_si32(bytes));
}

// Tallies the whole steps of sixteen bytes at the start of `bytes`; returns
// how many bytes that was.
quint32 tallySteps(const uchar *bytes, quint32 length, QuickTally &tally)
{
    // A lane counts up to 255 before it is summed.
    constexpr quint32 kStepsPerSum = 255;
    __m128i high = _mm_setzero_si128();
    __m128i escape = high, zero = high, eucExcluded = high, sign = high;
    quint32 at = 0;
    while (length - at >= 16) {
        const quint32 steps = std::min(kStepsPerSum, (length - at) / 16);
        __m128i cr = _mm_setzero_si128(), lf = cr;
        for (quint32 step = 0; step < steps; ++step, at += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + at));
            high = _mm_or_si128(high, v);
            escape = _mm_or_si128(escape, equalTo(v, kEscape));
            zero = _mm_or_si128(zero, equalTo(v, 0));
            eucExcluded = _mm_or_si128(eucExcluded, _mm_or_si128(inRange(v, 0x7F, 0x8D), inRange(v, 0x90, 0xA0)));
            sign = _mm_or_si128(sign, _mm_or_si128(equalTo(v, 0x80), inRange(v, 0xFD, 0xFF)));
            // A match is -1 in its lane: subtracting it counts one.
            cr = _mm_sub_epi8(cr, equalTo(v, kCarriageReturn));
            lf = _mm_sub_epi8(lf, equalTo(v, kLineFeed));
        }
        tally.cr += laneSum(cr);
        tally.lf += laneSum(lf);
    }
    tally.high |= laneOr(high);
    tally.escape |= anyLane(escape);
    tally.zero |= anyLane(zero);
    tally.eucExcluded |= anyLane(eucExcluded);
    tally.multiByteSign |= anyLane(sign);
    return at;
}
#else
quint32 tallySteps(const uchar *, quint32, QuickTally &)
{
    return 0;
}
#endif

} // namespace

QuickTally quickTally(const uchar *bytes, quint32 length)
{
    QuickTally tally;
    for (quint32 at = tallySteps(bytes, length, tally); at < length; ++at)
        tallyByte(bytes[at], tally);
    return tally;
}
