#include "Utf8Shape.h"

#if defined(__SSE2__)
#include "Utf8ShapeSteps.h"

#include <emmintrin.h>
#endif

#ifdef POSTPARK_AVX2
bool shapeFitsWithAvx2(const unsigned char *bytes, std::uint32_t length);
#endif

namespace {

#if defined(__SSE2__)
struct Sse2Lanes
{
    using Vector = __m128i;
    static constexpr quint32 kWidth = 16;

    static Vector load(const uchar *bytes) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes)); }
    static Vector either(Vector a, Vector b) { return _mm_or_si128(a, b); }
    static Vector differ(Vector a, Vector b) { return _mm_xor_si128(a, b); }
    // Top bit set in each lane whose byte is `threshold` (0x80 or above) or more.
    static Vector atLeast(Vector v, uchar threshold) { return _mm_subs_epu8(v, _mm_set1_epi8(char(threshold - 0x80))); }
    // 0xFF in each lane of a continuation byte (0x80 to 0xBF, the signed bytes below -64).
    static Vector continuations(Vector v) { return _mm_cmpgt_epi8(_mm_set1_epi8(char(0xC0)), v); }
    static quint32 topBits(Vector v) { return quint32(_mm_movemask_epi8(v)); }
};
#else
// A byte at a time, where there are no vectors.
bool shapeFitsByteByByte(const uchar *bytes, quint32 length)
{
    int owed = 0; // continuation bytes the last lead still asks for
    for (quint32 at = 0; at < length; ++at) {
        const uchar byte = bytes[at];
        if (byte >= 0x80 && byte < 0xC0) {
            if (owed == 0)
                return false;
            --owed;
            continue;
        }
        if (owed != 0 || byte >= 0xFE)
            return false;
        owed = byte >= 0xFC ? 5 : byte >= 0xF8 ? 4 : byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
    }
    return true;
}
#endif

} // namespace

bool looksLikeUtf8(const uchar *bytes, quint32 length, VectorInstructions instructions)
{
    // A vector of bytes a step instead of a step per character: the test runs
    // over most samples, and in Japanese text nearly every byte is a high one.
#ifdef POSTPARK_AVX2
    if (usesAvx2(instructions))
        return shapeFitsWithAvx2(bytes, length);
#else
    Q_UNUSED(instructions);
#endif
#if defined(__SSE2__)
    return shapeFits<Sse2Lanes>(bytes, length);
#else
    return shapeFitsByteByByte(bytes, length);
#endif
}
