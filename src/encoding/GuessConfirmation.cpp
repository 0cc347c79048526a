#include "GuessConfirmation.h"

#include "CodeSet.h"
#include "SampleClassifier.h"

#include <QByteArray>
#include <QString>
#include <QTextCodec>

namespace {

// True when code set `codeSet` reads the bytes without a fault: every byte
// decodes, and the text encodes back to the same bytes. The legacy codecs
// give U+FFFD for a byte they cannot read and drop a character cut off by the
// end, and UTF-8 text can hold U+FFFD itself: coming back the same tells both.
bool readsStrictly(int codeSet, const uchar *bytes, quint32 length)
{
    QTextCodec *codec = codecForCodeSet(codeSet);
    const char *data = reinterpret_cast<const char *>(bytes);
    QTextCodec::ConverterState decoding(QTextCodec::IgnoreHeader);
    const QString text = codec->toUnicode(data, int(length), &decoding);
    // ISO 2022-JP spells its switches in more than one way, and its encoder
    // may leave the last one out: its text need only decode.
    if (codeSet == kIso2022Jp)
        return !text.contains(QChar::ReplacementCharacter);
    QTextCodec::ConverterState encoding(QTextCodec::IgnoreHeader);
    return codec->fromUnicode(text.constData(), text.size(), &encoding) == QByteArray::fromRawData(data, int(length));
}

} // namespace

int confirmNarrowGuess(int guess, const uchar *bytes, quint32 length, quint32 sampleLength, int lineBreak)
{
    // Most files are their whole sample, and the rules tested it: only a
    // Shift-JIS answer may have skipped the tests.
    if (length == sampleLength && guess != kShiftJis)
        return guess;
    const NarrowTraits sample = narrowTraitsOf(bytes, sampleLength);
    const bool untested = skipsMultiByteTests(sampleLength, sample, lineBreak);
    if (length == sampleLength && !untested)
        return guess;

    // What the sample shows holds for the whole file; the rest is looked at
    // only for what the sample leaves open. High bytes that rule out EUC-JP
    // leave only the UTF-8 test, which runs over the whole file anyway.
    NarrowTraits whole = sample;
    if (!(sample.highBytes && sample.eucExcluded))
        whole |= narrowTraitsOf(bytes + sampleLength, length - sampleLength);
    const int rules = classifyTestedNarrow(bytes, length, whole, lineBreak);
    if (rules == guess)
        return guess;

    const bool madeBySample = !untested && (sample.highBytes || sample.escape);
    const int first = madeBySample ? guess : rules;
    const int second = madeBySample ? rules : guess;
    if (readsStrictly(first, bytes, length))
        return first;
    if (readsStrictly(second, bytes, length))
        return second;
    return guess;
}
