#include "Utf8Shape.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The bytes are checked in blocks of 16, each byte by a bit of a mask.
constexpr quint32 kBlock = 16;
constexpr quint32 kWholeBlock = (quint32(1) << kBlock) - 1;

// Lead bytes from these values on announce at least 2, 3, 4, 5 and 6 bytes; the
// last two values start no character at all.
constexpr int kLeadKinds = 6;
constexpr uchar kLeadsFrom[kLeadKinds] = {0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE};

struct BlockMasks
{
    quint32 high = 0;                  // bytes of 0x80 and above
    quint32 leadsFrom[kLeadKinds] = {}; // bytes of kLeadsFrom[k] and above
};

BlockMasks masksOf(const uchar *block)
{
    BlockMasks masks;
#if defined(__SSE2__)
    // Signed compares: the high bytes are the negative ones, ordered as unsigned.
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block));
    masks.high = quint32(_mm_movemask_epi8(bytes));
    if (masks.high == 0)
        return masks;
    for (int k = 0; k < kLeadKinds; ++k) {
        const __m128i below = _mm_set1_epi8(char(kLeadsFrom[k] - 1));
        masks.leadsFrom[k] = quint32(_mm_movemask_epi8(_mm_cmpgt_epi8(bytes, below))) & masks.high;
    }
#else
    for (quint32 i = 0; i < kBlock; ++i) {
        const quint32 bit = quint32(1) << i;
        masks.high |= block[i] >= 0x80 ? bit : 0;
        for (int k = 0; k < kLeadKinds; ++k)
            masks.leadsFrom[k] |= block[i] >= kLeadsFrom[k] ? bit : 0;
    }
#endif
    return masks;
}

// True when, among the bytes of `valid`, the continuation bytes of the block
// are exactly those that its leads and the leads before it ask for. `carried`
// brings in what the leads before ask of this block and takes out what its
// own leads ask of the next one.
bool blockFits(const BlockMasks &masks, quint32 &carried, quint32 valid)
{
    const quint32 continuation = masks.high & ~masks.leadsFrom[0];
    quint32 wanted = carried;
    for (int k = 0; k + 1 < kLeadKinds; ++k)
        wanted |= masks.leadsFrom[k] << (k + 1);
    carried = wanted >> kBlock;
    return ((wanted ^ continuation) & valid) == 0 && (masks.leadsFrom[kLeadKinds - 1] & valid) == 0;
}

} // namespace

bool looksLikeUtf8(const uchar *bytes, quint32 length)
{
    // A mask per block instead of a step per character: the test runs over
    // most samples, and in Japanese text nearly every byte is a high one.
    quint32 carried = 0;
    quint32 at = 0;
    for (; at + kBlock <= length; at += kBlock) {
        if (!blockFits(masksOf(bytes + at), carried, kWholeBlock))
            return false;
    }
    if (at == length)
        return true;
    // The rest is padded with ASCII; what its leads ask beyond the end is not looked at.
    uchar tail[kBlock] = {};
    std::memcpy(tail, bytes + at, length - at);
    return blockFits(masksOf(tail), carried, (quint32(1) << (length - at)) - 1);
}
