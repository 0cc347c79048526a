#include "SampleClassifier.h"

#include "CodeSet.h"
#include "DetectionSettings.h"
#include "QuickTally.h"
#include "Utf8Shape.h"

#include <QtEndian>

#include <algorithm>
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

// The line-break vote of a sample of bytes.
int voteByteLineBreak(const uchar *bytes, quint32 length)
{
    return voteLineBreak(quint64(std::count(bytes, bytes + length, kCarriageReturn)),
                         quint64(std::count(bytes, bytes + length, kLineFeed)));
}

// In UTF-16 and UTF-32 the bytes 0x0A and 0x0D also occur inside other
// characters (上 is U+4E0A), so a wide form's line breaks are counted in units.
// Any other code set is voted on by its bytes.
int voteLineBreakOf(const uchar *bytes, quint32 length, int codeSet)
{
    const bool little = codeSet == kUtf16Le || codeSet == kUtf32Le;
    const ByteOrder order = little ? ByteOrder::Little : ByteOrder::Big;
    quint32 unitSize = 0;
    if (codeSet == kUtf16Le || codeSet == kUtf16Be)
        unitSize = 2;
    else if (codeSet == kUtf32Le || codeSet == kUtf32Be)
        unitSize = 4;
    if (unitSize == 0)
        return voteByteLineBreak(bytes, length);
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

NarrowTraits traitsOfCounts(const ByteCounts &counts)
{
    NarrowTraits traits;
    traits.highBytes = occursInRange(counts, 0x80, 0xFF);
    traits.escape = counts[kEscape] != 0;
    traits.eucExcluded = occursInRange(counts, 0x7F, 0x8D) || occursInRange(counts, 0x90, 0xA0);
    traits.multiByteSign = counts[0x80] != 0 || counts[0xFD] != 0 || counts[0xFE] != 0 || counts[0xFF] != 0;
    return traits;
}

// The rules for a sample that is neither marked nor wide.
int classifyNarrow(const uchar *bytes, quint32 length, const NarrowTraits &traits, int lineBreak,
                   const DetectionSettings &settings)
{
    return skipsMultiByteTests(length, traits, lineBreak, settings)
               ? kShiftJis
               : classifyTestedNarrow(bytes, length, traits, lineBreak);
}

NarrowTraits traitsOfTally(const QuickTally &tally)
{
    NarrowTraits traits;
    traits.highBytes = tally.high & 0x80;
    traits.escape = tally.escape;
    traits.eucExcluded = tally.eucExcluded;
    traits.multiByteSign = tally.multiByteSign;
    return traits;
}

} // namespace

NarrowTraits &NarrowTraits::operator|=(const NarrowTraits &other)
{
    highBytes |= other.highBytes;
    escape |= other.escape;
    eucExcluded |= other.eucExcluded;
    multiByteSign |= other.multiByteSign;
    return *this;
}

NarrowTraits narrowTraitsOf(const uchar *bytes, quint32 length)
{
    return traitsOfTally(quickTally(bytes, length));
}

bool skipsMultiByteTests(quint32 length, const NarrowTraits &traits, int lineBreak,
                         const DetectionSettings &settings)
{
    // A short sample with CR or CRLF line ends whose high bytes are all common
    // to Shift-JIS and the other 8-bit forms.
    return traits.highBytes && qint64(length) <= settings.newfileDetectSize && lineBreak != LF
           && !traits.multiByteSign;
}

int classifyTestedNarrow(const uchar *bytes, quint32 length, const NarrowTraits &traits, int lineBreak)
{
    // Plain 7-bit text: LF line ends suggest a Unix-born UTF-8 file.
    if (!traits.highBytes)
        return traits.escape ? kIso2022Jp : lineBreak == LF ? kUtf8 : kShiftJis;
    if (!traits.eucExcluded)
        return kEucJp;
    if (looksLikeUtf8(bytes, length))
        return kUtf8;
    // High bytes that are neither EUC-JP nor UTF-8 are Shift-JIS, whatever
    // the line ends: LF alone is no sign of UTF-8 here.
    return kShiftJis;
}

int quickCodeSet(const uchar *bytes, quint32 length, const DetectionSettings &settings, int &lineBreak, bool &bom,
                 NarrowTraits *traits)
{
    if (length <= kUnclassifiedLength || codeSetByMark(bytes, length))
        return kUndecidedCodeSet;
    // One pass without counters per byte value: the traits are flags to OR
    // together, and only the two line-break bytes are counted.
    const QuickTally tally = quickTally(bytes, length);
    if (tally.zero)
        return kUndecidedCodeSet;
    const NarrowTraits narrow = traitsOfTally(tally);
    if (traits)
        *traits = narrow;
    lineBreak = voteLineBreak(tally.cr, tally.lf);
    bom = false;
    return classifyNarrow(bytes, length, narrow, lineBreak, settings);
}

int fullTallyCodeSet(const uchar *bytes, quint32 length, const DetectionSettings &settings, int &lineBreak,
                     bool &bom, NarrowTraits *traits)
{
    lineBreak = CRLF;
    if (length <= kUnclassifiedLength)
        return kShiftJis;

    bom = false;
    // A marked sample needs no count of every byte value: only its line breaks.
    if (const int marked = codeSetByMark(bytes, length)) {
        bom = true;
        lineBreak = voteLineBreakOf(bytes, length, marked);
        return marked;
    }
    const ByteCounts counts = countBytes(bytes, length);
    const NarrowTraits narrow = traitsOfCounts(counts);
    if (traits)
        *traits = narrow;
    lineBreak = voteLineBreak(counts[kCarriageReturn], counts[kLineFeed]);
    if (!narrow.highBytes && narrow.escape)
        return kIso2022Jp;
    if (counts[0] != 0) {
        if (const int wide = codeSetByWideProbes(bytes, length)) {
            lineBreak = voteLineBreakOf(bytes, length, wide);
            return wide;
        }
    }
    return classifyNarrow(bytes, length, narrow, lineBreak, settings);
}

int classifySample(const uchar *bytes, quint32 length, const DetectionSettings &settings, int &lineBreak, bool &bom,
                   NarrowTraits *traits)
{
    lineBreak = CRLF;
    const int quick = quickCodeSet(bytes, length, settings, lineBreak, bom, traits);
    return quick != kUndecidedCodeSet ? quick : fullTallyCodeSet(bytes, length, settings, lineBreak, bom, traits);
}

int getBufferCodeSet(const uchar *bytes, quint32 length, const DetectionSettings &settings, int &lineBreak,
                     bool &bom)
{
    return classifySample(bytes, length, settings, lineBreak, bom, nullptr);
}
