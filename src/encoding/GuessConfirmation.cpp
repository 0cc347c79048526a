#include "GuessConfirmation.h"

#include "CodeSet.h"
#include "SampleClassifier.h"

#include <QByteArray>
#include <QString>
#include <QTextCodec>

#include <algorithm>
#include <optional>

namespace {

// The text of the bytes in code set `codeSet` when it reads them without a
// fault: every byte decodes, and the text encodes back to the same bytes. The
// legacy codecs give U+FFFD for a byte they cannot read and drop a character
// cut off by the end, and UTF-8 text can hold U+FFFD itself: coming back the
// same tells both.
std::optional<QString> strictText(int codeSet, const uchar *bytes, quint32 length)
{
    QTextCodec *codec = codecForCodeSet(codeSet);
    const char *data = reinterpret_cast<const char *>(bytes);
    QTextCodec::ConverterState decoding(QTextCodec::IgnoreHeader);
    const QString text = codec->toUnicode(data, int(length), &decoding);
    // ISO 2022-JP spells its switches in more than one way, and its encoder
    // may leave the last one out: its text need only decode.
    if (codeSet == kIso2022Jp)
        return text.contains(QChar::ReplacementCharacter) ? std::nullopt : std::optional<QString>(text);
    QTextCodec::ConverterState encoding(QTextCodec::IgnoreHeader);
    if (codec->fromUnicode(text.constData(), text.size(), &encoding) != QByteArray::fromRawData(data, int(length)))
        return std::nullopt;
    return text;
}

bool readsStrictly(int codeSet, const uchar *bytes, quint32 length)
{
    return strictText(codeSet, bytes, length).has_value();
}

// Hiragana and full-width katakana, the commonest characters of Japanese.
int kanaCount(const QString &text)
{
    return int(std::count_if(text.begin(), text.end(),
                             [](QChar c) { return c.unicode() >= 0x3041 && c.unicode() <= 0x30FF; }));
}

bool isHalfWidthKatakana(QChar c)
{
    return c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F;
}

// Whether `text` sets a half-width katakana right beside a full-width
// character (kanji, kana, full-width signs). Writers keep the two widths
// apart; Shift-JIS reading EUC-JP kanji mixes them, as "ﾂ郤衙ﾜ" for 大阪府.
bool mixesKatakanaWidths(const QString &text)
{
    for (int i = 1; i < text.size(); ++i) {
        const QChar before = text.at(i - 1);
        const QChar after = text.at(i);
        if (isHalfWidthKatakana(before) != isHalfWidthKatakana(after)
            && std::min(before.unicode(), after.unicode()) >= 0x3000)
            return true;
    }
    return false;
}

// Whether a short file the sample took for Shift-JIS untested is Shift-JIS
// after all, though the rules over it say `rules`: Shift-JIS reads it, and
// the rules' answer does not, or reads fewer kana. Only the UTF-8 test is
// sure of itself; EUC-JP's finds no byte that EUC-JP lacks, which
// half-width katakana in Shift-JIS pass as well (and EUC-JP kana read as
// them), so the two readings are weighed by their kana. Kanji-only text has
// none either way: Shift-JIS keeps it unless its reading mixes the widths.
bool staysShiftJis(int rules, const uchar *bytes, quint32 length)
{
    if (rules == kUtf8)
        return false;
    const std::optional<QString> shiftJis = strictText(kShiftJis, bytes, length);
    if (!shiftJis)
        return false;
    const std::optional<QString> other = strictText(rules, bytes, length);
    if (!other)
        return true;
    const int otherKana = kanaCount(*other);
    const int shiftJisKana = kanaCount(*shiftJis);
    if (otherKana != shiftJisKana)
        return otherKana < shiftJisKana;
    return !mixesKatakanaWidths(*shiftJis);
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

    if (untested && staysShiftJis(rules, bytes, length))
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
