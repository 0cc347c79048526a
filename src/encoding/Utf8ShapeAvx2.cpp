// The UTF-8 shape test built for AVX2, thirty-two bytes a step. Called only
// where the processor has AVX2 (see Utf8Shape.cpp).

#include "Utf8ShapeSteps.h"

#include <immintrin.h>

namespace {

struct Avx2Lanes
{
    using Vector = __m256i;
    static constexpr std::uint32_t kWidth = 32;

    static Vector load(const unsigned char *bytes) { return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(bytes)); }
    static Vector either(Vector a, Vector b) { return _mm256_or_si256(a, b); }
    static Vector differ(Vector a, Vector b) { return _mm256_xor_si256(a, b); }
    // Top bit set in each lane whose byte is `threshold` (0x80 or above) or more.
    static Vector atLeast(Vector v, unsigned char threshold)
    {
        return _mm256_subs_epu8(v, _mm256_set1_epi8(char(threshold - 0x80)));
    }
    // 0xFF in each lane of a continuation byte (0x80 to 0xBF, the signed bytes below -64).
    static Vector continuations(Vector v) { return _mm256_cmpgt_epi8(_mm256_set1_epi8(char(0xC0)), v); }
    static std::uint32_t topBits(Vector v) { return std::uint32_t(_mm256_movemask_epi8(v)); }
};

} // namespace

bool shapeFitsWithAvx2(const unsigned char *bytes, std::uint32_t length)
{
    return shapeFits<Avx2Lanes>(bytes, length);
}
