#include "QuickTally.h"

#if defined(__SSE2__)
#include "QuickTallySteps.h"

#include <emmintrin.h>
#endif

#include <QtGlobal>

#ifdef POSTPARK_AVX2
std::uint32_t tallyStepsWithAvx2(const unsigned char *bytes, std::uint32_t length, QuickTally &tally);
#endif

namespace {

void tallyByte(uchar byte, QuickTally &tally)
{
    tally.high |= byte;
    tally.escape |= byte == 0x1B;
    tally.zero |= byte == 0;
    tally.eucExcluded |= (uchar(byte - 0x7F) <= 0x8D - 0x7F) | (uchar(byte - 0x90) <= 0xA0 - 0x90);
    tally.multiByteSign |= (byte == 0x80) | (byte >= 0xFD);
    tally.cr += byte == '\r';
    tally.lf += byte == '\n';
}

#if defined(__SSE2__)
struct Sse2Lanes
{
    using Vector = __m128i;
    static constexpr quint32 kWidth = 16;

    static Vector zero() { return _mm_setzero_si128(); }
    static Vector load(const uchar *bytes) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes)); }
    static Vector either(Vector a, Vector b) { return _mm_or_si128(a, b); }
    static Vector minus(Vector a, Vector b) { return _mm_sub_epi8(a, b); }
    static Vector equalTo(Vector v, uchar value) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(char(value))); }
    // 0xFF in each lane whose byte lies in `first` to `last`.
    static Vector inRange(Vector v, uchar first, uchar last)
    {
        const __m128i offset = _mm_sub_epi8(v, _mm_set1_epi8(char(first)));
        return _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(char(last - first))), offset);
    }
    static quint32 laneSum(Vector v)
    {
        const __m128i sums = _mm_sad_epu8(v, _mm_setzero_si128());
        return quint32(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
    static uchar anyLane(Vector v) { return _mm_movemask_epi8(v) != 0; }
    static uchar laneOr(Vector v)
    {
        v = _mm_or_si128(v, _mm_srli_si128(v, 8));
        v = _mm_or_si128(v, _mm_srli_si128(v, 4));
        v = _mm_or_si128(v, _mm_srli_si128(v, 2));
        v = _mm_or_si128(v, _mm_srli_si128(v, 1));
        return uchar(_mm_cvtsi128_si32(v));
    }
};
#endif

// Tallies as many bytes from the start as whole vectors cover; returns how many.
quint32 tallyVectors(const uchar *bytes, quint32 length, VectorInstructions instructions, QuickTally &tally)
{
#ifdef POSTPARK_AVX2
    if (usesAvx2(instructions))
        return tallyStepsWithAvx2(bytes, length, tally);
#else
    Q_UNUSED(instructions);
#endif
#if defined(__SSE2__)
    return tallySteps<Sse2Lanes>(bytes, length, tally);
#else
    Q_UNUSED(bytes);
    Q_UNUSED(length);
    Q_UNUSED(tally);
    return 0;
#endif
}

} // namespace

QuickTally quickTally(const unsigned char *bytes, std::uint32_t length, VectorInstructions instructions)
{
    // Every post the search reads goes through here: a step takes a vector
    // of bytes at a time, a byte at a time only for the rest.
    QuickTally tally;
    for (quint32 at = tallyVectors(bytes, length, instructions, tally); at < length; ++at)
        tallyByte(bytes[at], tally);
    return tally;
}
