#include "Utf8Shape.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The bytes are checked in blocks of 64, each byte by a bit of a mask. The
// short loops over a block's four parts and over the kinds of lead are
// unrolled: left rolled, as -O2 leaves them, a block costs two thirds more.
constexpr quint32 kBlock = 64;

// Lead bytes from these values on announce at least 2, 3, 4, 5 and 6 bytes; the
// last two values start no character at all.
constexpr int kLeadKinds = 6;
constexpr uchar kLeadsFrom[kLeadKinds] = {0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE};

struct BlockMasks
{
    quint64 high = 0;                   // bytes of 0x80 and above
    quint64 leadsFrom[kLeadKinds] = {}; // bytes of kLeadsFrom[k] and above
};

#if defined(__SSE2__)
// The mask of the bytes of the block that are `threshold` (0x80 or above) or
// more. Signed compares: the high bytes are the negative ones, ordered as
// unsigned, and the ASCII ones are left out by `high`.
quint64 bytesFrom(const __m128i (&parts)[4], uchar threshold, quint64 high)
{
    const __m128i below = _mm_set1_epi8(char(threshold - 1));
    quint64 mask = 0;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
        mask |= quint64(quint32(_mm_movemask_epi8(_mm_cmpgt_epi8(parts[i], below)))) << (16 * i);
    return mask & high;
}
#endif

BlockMasks masksOf(const uchar *block)
{
    BlockMasks masks;
#if defined(__SSE2__)
    __m128i parts[4];
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        parts[i] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 16 * i));
        masks.high |= quint64(quint32(_mm_movemask_epi8(parts[i]))) << (16 * i);
    }
    // Each kind of lead is a part of the one before: most blocks hold ASCII,
    // or leads of 2 and 3 bytes only, and need no look for the rarer kinds.
    for (int k = 0; k < kLeadKinds && masks.high != 0; ++k) {
        masks.leadsFrom[k] = bytesFrom(parts, kLeadsFrom[k], masks.high);
        if (masks.leadsFrom[k] == 0)
            break;
    }
#else
    for (quint32 i = 0; i < kBlock; ++i) {
        const quint64 bit = quint64(1) << i;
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
bool blockFits(const BlockMasks &masks, quint64 &carried, quint64 valid)
{
    const quint64 continuation = masks.high & ~masks.leadsFrom[0];
    quint64 wanted = carried;
    quint64 next = 0;
#pragma GCC unroll 5
    for (int k = 0; k + 1 < kLeadKinds; ++k) {
        wanted |= masks.leadsFrom[k] << (k + 1);
        next |= masks.leadsFrom[k] >> (kBlock - 1 - k);
    }
    carried = next;
    return ((wanted ^ continuation) & valid) == 0 && (masks.leadsFrom[kLeadKinds - 1] & valid) == 0;
}

} // namespace

bool looksLikeUtf8(const uchar *bytes, quint32 length)
{
    // A mask per block instead of a step per character: the test runs over
    // most samples, and in Japanese text nearly every byte is a high one.
    quint64 carried = 0;
    quint32 at = 0;
    for (; at + kBlock <= length; at += kBlock) {
        if (!blockFits(masksOf(bytes + at), carried, ~quint64(0)))
            return false;
    }
    if (at == length)
        return true;
    // The rest is padded with ASCII; what its leads ask beyond the end is not looked at.
    uchar tail[kBlock] = {};
    std::memcpy(tail, bytes + at, length - at);
    return blockFits(masksOf(tail), carried, (quint64(1) << (length - at)) - 1);
}
