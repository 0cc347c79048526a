// The tally's steps built for AVX2, thirty-two bytes a step. Called only
// where the processor has AVX2 (see QuickTally.cpp).

#include "QuickTallySteps.h"

#include <immintrin.h>

namespace {

// Lanes for tallySteps on 256-bit vectors, one byte per lane; the operations match the SSE2 ones.
struct Avx2Lanes
{
    using Vector = __m256i;
    static constexpr std::uint32_t kWidth = 32;

    static Vector zero() { return _mm256_setzero_si256(); }
    static Vector load(const unsigned char *bytes) { return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(bytes)); }
    static Vector either(Vector a, Vector b) { return _mm256_or_si256(a, b); }
    static Vector minus(Vector a, Vector b) { return _mm256_sub_epi8(a, b); }
    static Vector equalTo(Vector v, unsigned char value) { return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(char(value))); }
    // 0xFF in each lane whose byte lies in `first` to `last`.
    static Vector inRange(Vector v, unsigned char first, unsigned char last)
    {
        // Subtracting `first` wraps bytes below it to large values, so one unsigned minimum
        // against last - first tests the range: for 0xFD to 0xFF, byte 0xFE gives offset 1, at
        // most 2, and matches.
        const __m256i offset = _mm256_sub_epi8(v, _mm256_set1_epi8(char(first)));
        return _mm256_cmpeq_epi8(_mm256_min_epu8(offset, _mm256_set1_epi8(char(last - first))), offset);
    }
    static std::uint32_t laneSum(Vector v)
    {
        // Summing absolute differences from zero adds each group of eight bytes into a 64-bit
        // lane; adding the four lanes gives the count over all 32 bytes.
        const __m256i sums = _mm256_sad_epu8(v, _mm256_setzero_si256());
        return std::uint32_t(_mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1)
                             + _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3));
    }
    // A match lane is 0xFF, so its top bit sets the mask; any nonzero mask means some byte
    // matched.
    static std::uint8_t anyLane(Vector v) { return _mm256_movemask_epi8(v) != 0; }
    static std::uint8_t laneOr(Vector v)
    {
        // Folding the upper 128-bit half onto the lower, then halving by shifts, leaves the OR of
        // all 32 bytes in the lowest byte.
        __m128i half = _mm_or_si128(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
        half = _mm_or_si128(half, _mm_srli_si128(half, 8));
        half = _mm_or_si128(half, _mm_srli_si128(half, 4));
        half = _mm_or_si128(half, _mm_srli_si128(half, 2));
        half = _mm_or_si128(half, _mm_srli_si128(half, 1));
        return std::uint8_t(_mm_cvtsi128_si32(half));
    }
};

} // namespace

std::uint32_t tallyStepsWithAvx2(const unsigned char *bytes, std::uint32_t length, QuickTally &tally)
{
    return tallySteps<Avx2Lanes>(bytes, length, tally);
}
