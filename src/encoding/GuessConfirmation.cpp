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

// Where the last character of the first `length` bytes of UTF-8 text starts:
// the last byte that is no continuation byte, a lead byte announcing up to
// five more.
quint32 lastCharacterStart(const uchar *bytes, quint32 length)
{
    quint32 at = length;
    while (at > 0 && length - at < 6 && (bytes[at - 1] & 0xC0) == 0x80)
        --at;
    return at > 0 ? at - 1 : 0;
}

} // namespace

int confirmNarrowGuess(int guess, const NarrowTraits &sample, const uchar *bytes, quint32 length,
                       quint32 sampleLength, int lineBreak, const DetectionSettings &settings)
{
    // Most files are their whole sample, and the rules tested it.
    const bool untested = skipsMultiByteTests(sampleLength, sample, lineBreak, settings);
    if (length == sampleLength && !untested)
        return guess;
    const bool madeBySample = !untested && (sample.highBytes || sample.escape);

    // What the sample shows holds for the whole file; the rest is looked at
    // only for what the sample leaves open. High bytes that rule out EUC-JP
    // leave only the UTF-8 test.
    NarrowTraits whole = sample;
    if (!(sample.highBytes && sample.eucExcluded))
        whole |= narrowTraitsOf(bytes + sampleLength, length - sampleLength);
    // A sample read as UTF-8 passed that test, up to its last character,
    // which may be cut off: the test goes on from there.
    const quint32 tested = guess == kUtf8 && madeBySample ? lastCharacterStart(bytes, sampleLength) : 0;
    const int rules = classifyTestedNarrow(bytes + tested, length - tested, whole, lineBreak);
    if (rules == guess)
        return guess;

    // A short sample taken for Shift-JIS untested keeps it while Shift-JIS
    // reads the whole file, unless the file passes the UTF-8 test: EUC-JP's
    // test only finds no byte it lacks, which half-width katakana in
    // Shift-JIS pass as well, but text in the other forms seldom reads as
    // UTF-8 throughout.
    if (untested && rules != kUtf8 && readsStrictly(guess, bytes, length))
        return guess;
    // A sample that only defaulted (7-bit text without ESC, or a short one
    // whose guess does not read the file) gives way to the rules' answer,
    // found in the file's own bytes as it is for a file that is all sample.
    if (!madeBySample)
        return rules;
    // The sample's bytes said one thing, the rest another: the one that reads
    // the whole file strictly, the guess first; none, and the guess stands.
    if (readsStrictly(guess, bytes, length))
        return guess;
    return readsStrictly(rules, bytes, length) ? rules : guess;
}
