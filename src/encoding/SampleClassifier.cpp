#include "CodeSet.h"

#include "AppConfig.h"

#include <QtEndian>

#include <array>
#include <cstring>

namespace {

constexpr uchar kLineFeed = 0x0A;
constexpr uchar kCarriageReturn = 0x0D;
constexpr uchar kEscape = 0x1B;

// How often each byte value occurs in the sample.
using ByteCounts = std::array<quint32, 256>;

ByteCounts countBytes(const uchar *bytes, quint32 length)
{
    ByteCounts counts{};
    for (quint32 i = 0; i < length; ++i)
        ++counts[bytes[i]];
    return counts;
}

bool occursInRange(const ByteCounts &counts, int first, int last)
{
    for (int value = first; value <= last; ++value) {
        if (counts[value] != 0)
            return true;
    }
    return false;
}

// The kind that clearly outnumbers the other wins; a tie or no line break at all is CRLF.
int voteLineBreak(quint64 cr, quint64 lf)
{
    if (cr > 2 * lf)
        return CR;
    if (lf > 2 * cr)
        return LF;
    return CRLF;
}

struct ByteOrderMark
{
    const char *bytes;
    quint32 size;
    int codeSet;
};

// UTF-32LE's mark begins with UTF-16LE's, so it must be tried first.
constexpr ByteOrderMark kByteOrderMarks[] = {
    {"\xEF\xBB\xBF", 3, kUtf8},
    {"\x00\x00\xFE\xFF", 4, kUtf32Be},
    {"\xFF\xFE\x00\x00", 4, kUtf32Le},
    {"\xFE\xFF", 2, kUtf16Be},
    {"\xFF\xFE", 2, kUtf16Le},
};

// The code set whose mark starts the sample, or 0.
int codeSetByMark(const uchar *bytes, quint32 length)
{
    for (const ByteOrderMark &mark : kByteOrderMarks) {
        if (length >= mark.size && std::memcmp(bytes, mark.bytes, mark.size) == 0)
            return mark.codeSet;
    }
    return kDefaultCodeSet;
}

enum class ByteOrder { Little, Big };

template <typename Unit>
quint32 readUnit(const uchar *at, ByteOrder order)
{
    return order == ByteOrder::Little ? qFromLittleEndian<Unit>(at) : qFromBigEndian<Unit>(at);
}

bool isPrintableAscii(uchar byte)
{
    return byte >= 0x20 && byte <= 0x7F;
}

bool isHighSurrogate(quint32 unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

// Scores the sample as UTF-16 without a mark. Units that are plain ASCII score
// best; pairs of ASCII bytes (the other byte order, or 8-bit text) and runs of
// units with a zero low byte count against it.
bool looksLikeUtf16(const uchar *bytes, quint32 length, ByteOrder order)
{
    const quint32 units = length / 2;
    const int lowByte = order == ByteOrder::Little ? 0 : 1;
    qint64 score = 0;
    qint64 penalty = 0;
    bool previousLowByteZero = false;
    for (quint32 j = 0; j < units; ++j) {
        const uchar *pair = bytes + 2 * j;
        const quint32 unit = readUnit<quint16>(pair, order);
        if (unit == 0 || isUnknownCodePoint(unit))
            return false;
        if (unit < 0x80) {
            score += 4;
        } else if (isPrintableAscii(pair[0]) && isPrintableAscii(pair[1])) {
            score += 2;
            penalty += 1;
        } else if (isHighSurrogate(unit)) {
            penalty += 1;
        } else {
            score += 1;
        }
        const bool lowByteZero = pair[lowByte] == 0;
        if (lowByteZero && previousLowByteZero)
            penalty += 1;
        previousLowByteZero = lowByteZero;
    }
    return score - penalty > qint64(units);
}

bool looksLikeUtf32(const uchar *bytes, quint32 length, ByteOrder order)
{
    const quint32 units = length / 4;
    qint64 score = 0;
    for (quint32 j = 0; j < units; ++j) {
        const quint32 unit = readUnit<quint32>(bytes + 4 * j, order);
        if (isUnknownCodePoint(unit))
            return false;
        score += unit < 0x80 ? 4 : 1;
    }
    return score > qint64(units);
}

// In UTF-16 and UTF-32 the bytes 0x0A and 0x0D also occur inside other
// characters (上 is U+4E0A), so a wide form's line breaks are counted in units.
int voteWideLineBreak(const uchar *bytes, quint32 length, int codeSet, int byteVote)
{
    const bool little = codeSet == kUtf16Le || codeSet == kUtf32Le;
    const ByteOrder order = little ? ByteOrder::Little : ByteOrder::Big;
    quint32 unitSize = 0;
    if (codeSet == kUtf16Le || codeSet == kUtf16Be)
        unitSize = 2;
    else if (codeSet == kUtf32Le || codeSet == kUtf32Be)
        unitSize = 4;
    if (unitSize == 0)
        return byteVote;
    quint64 cr = 0;
    quint64 lf = 0;
    for (quint32 at = 0; at + unitSize <= length; at += unitSize) {
        const quint32 unit = unitSize == 2 ? readUnit<quint16>(bytes + at, order) : readUnit<quint32>(bytes + at, order);
        cr += unit == kCarriageReturn ? 1 : 0;
        lf += unit == kLineFeed ? 1 : 0;
    }
    return voteLineBreak(cr, lf);
}

// The code set of a sample with zero bytes that reads as UTF-16 or UTF-32, or 0.
int codeSetByWideProbes(const uchar *bytes, quint32 length)
{
    if (looksLikeUtf16(bytes, length, ByteOrder::Little))
        return kUtf16Le;
    if (looksLikeUtf16(bytes, length, ByteOrder::Big))
        return kUtf16Be;
    if (looksLikeUtf32(bytes, length, ByteOrder::Little))
        return kUtf32Le;
    if (looksLikeUtf32(bytes, length, ByteOrder::Big))
        return kUtf32Be;
    return kDefaultCodeSet;
}

// A short sample with CR or CRLF line ends whose high bytes are all common to
// Shift-JIS and the other 8-bit forms is taken for Shift-JIS untested.
bool needsMultiByteTests(const ByteCounts &counts, quint32 length, int lineBreak)
{
    return qint64(length) > AppConfig::instance().newfileDetectSize || lineBreak == LF
        || counts[0x80] != 0 || counts[0xFD] != 0 || counts[0xFE] != 0 || counts[0xFF] != 0;
}

// EUC-JP never uses the C1 bytes apart from its single shifts 0x8E and 0x8F.
bool looksLikeEucJp(const ByteCounts &counts)
{
    return !occursInRange(counts, 0x7F, 0x8D) && !occursInRange(counts, 0x90, 0xA0);
}

// The length a UTF-8 lead byte announces, or 0 for a byte no character starts with.
quint32 utf8SequenceLength(uchar lead)
{
    if (lead < 0x80)
        return 1;
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    if (lead < 0xF8)
        return 4;
    if (lead < 0xFC)
        return 5;
    if (lead < 0xFE)
        return 6;
    return 0;
}

// Checks the lead and continuation bytes only; a character cut off by the end
// of the sample passes, because the sample may end anywhere in the file.
bool looksLikeUtf8(const uchar *bytes, quint32 length)
{
    quint32 i = 0;
    while (i < length) {
        const quint32 sequenceLength = utf8SequenceLength(bytes[i]);
        if (sequenceLength == 0)
            return false;
        for (quint32 k = 1; k < sequenceLength && i + k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += sequenceLength;
    }
    return true;
}

} // namespace

int getBufferCodeSet(const uchar *bytes, quint32 length, int &lineBreak, bool &bom)
{
    lineBreak = CRLF;
    if (length <= 4)
        return kShiftJis;

    const ByteCounts counts = countBytes(bytes, length);
    const bool hasHighBytes = occursInRange(counts, 0x80, 0xFF);
    lineBreak = voteLineBreak(counts[kCarriageReturn], counts[kLineFeed]);

    bom = false;
    if (const int marked = codeSetByMark(bytes, length)) {
        bom = true;
        lineBreak = voteWideLineBreak(bytes, length, marked, lineBreak);
        return marked;
    }
    if (!hasHighBytes && counts[kEscape] != 0)
        return kIso2022Jp;
    if (counts[0] != 0) {
        if (const int wide = codeSetByWideProbes(bytes, length)) {
            lineBreak = voteWideLineBreak(bytes, length, wide, lineBreak);
            return wide;
        }
    }
    if (hasHighBytes && needsMultiByteTests(counts, length, lineBreak)) {
        if (looksLikeEucJp(counts))
            return kEucJp;
        if (looksLikeUtf8(bytes, length))
            return kUtf8;
        // High bytes that are neither EUC-JP nor UTF-8 are Shift-JIS, whatever
        // the line ends: LF alone is no sign of UTF-8 here.
        return kShiftJis;
    }
    // Plain 7-bit text: LF line ends suggest a Unix-born UTF-8 file.
    return lineBreak == LF ? kUtf8 : kShiftJis;
}
