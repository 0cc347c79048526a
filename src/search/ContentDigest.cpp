/*
 * Fingerprints content by its byte count and 64-bit XXH3 hash. The text form is "xxh3:", sixteen
 * lowercase hex digits, ":" and the decimal size; writeText() writes it into the caller's buffer,
 * and fromText() parses it back. When the AVX2 variant is compiled in, it is chosen at run time,
 * and it gives the same hash as the portable one.
 */
#include "ContentDigest.h"

#include "VectorInstructions.h"

#include <xxhash.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

#ifdef POSTPARK_XXH3_AVX2
std::uint64_t xxh3WithAvx2(const void *data, std::size_t size);
#endif

namespace {

const QLatin1String kTag("xxh3:");
constexpr int kHashDigits = 16;

// XXH3 gives the same hash whichever instructions compute it.
quint64 xxh3(const char *data, size_t size)
{
#ifdef POSTPARK_XXH3_AVX2
    if (usesAvx2(VectorInstructions::Widest))
        return xxh3WithAvx2(data, size);
#endif
    return XXH3_64bits(data, size);
}

} // namespace

ContentDigest ContentDigest::of(const QByteArray &bytes)
{
    ContentDigest digest;
    digest.size = bytes.size();
    // An empty array is hashed too, and gives size 0.
    digest.hash = xxh3(bytes.constData(), size_t(bytes.size()));
    return digest;
}

QString ContentDigest::text() const
{
    char text[kMaxTextSize];
    // writeText() returns the end of what it wrote, so the length is that end minus the start of
    // the buffer.
    return QString::fromLatin1(text, int(writeText(text) - text));
}

char *ContentDigest::writeText(char *out) const
{
    // By hand: a park writes two digests a post, and the toolkit's number
    // texts cost more than the hashing.
    out = writeHash(std::copy(kTag.data(), kTag.data() + kTag.size(), out));
    *out++ = ':';
    // Returns the position just past the last size digit; size 1234 ends the text with ":1234".
    return std::to_chars(out, out + 20, size).ptr;
}

char *ContentDigest::writeHash(char *out) const
{
    // The shift runs from 60 down to 0, most significant digit first, so leading zeros are kept:
    // hash 0xff gives "00000000000000ff".
    for (int shift = 4 * (kHashDigits - 1); shift >= 0; shift -= 4)
        *out++ = "0123456789abcdef"[(hash >> shift) & 0xf];
    return out;
}

bool ContentDigest::fromText(const QString &text, ContentDigest &digest)
{
    digest = ContentDigest();
    // 5 + 16 + 1 = 22 is the index of the first size digit, and index 21 must hold the colon.
    const int sizeAt = kTag.size() + kHashDigits + 1;
    // The digest is reset first, so any failure leaves a default digest. Using "<=" rejects a text
    // with no size digits.
    if (!text.startsWith(kTag) || text.size() <= sizeAt || text.at(sizeAt - 1) != QLatin1Char(':'))
        return false;
    // Only the digits written: the number readers would pass over signs,
    // blanks and a "0x".
    const auto allOf = [&text](int from, int to, const char *digits) {
        for (int i = from; i < to; ++i) {
            const ushort c = text.at(i).unicode();
            // Zero is excluded because strchr would match the digit string's terminating NUL;
            // values above 0x7f are excluded because char(c) would truncate them.
            if (c == 0 || c > 0x7f || !std::strchr(digits, char(c)))
                return false;
        }
        return true;
    };
    if (!allOf(kTag.size(), sizeAt - 1, "0123456789abcdef") || !allOf(sizeAt, text.size(), "0123456789"))
        return false;
    bool sizeRead = false;
    // A size too large for a qint64, such as twenty nines, fails here.
    const qint64 size = text.midRef(sizeAt).toLongLong(&sizeRead);
    if (!sizeRead)
        return false;
    digest.size = size;
    // This cannot fail: exactly sixteen hex digits were checked, and they fit in 64 bits.
    digest.hash = text.midRef(kTag.size(), kHashDigits).toULongLong(nullptr, 16);
    return true;
}
