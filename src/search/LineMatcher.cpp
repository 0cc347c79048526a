#include "LineMatcher.h"

#include "CodeSet.h"
#include "FileLoader.h"
#include "LineDecoding.h"
#include "Platform.h"
#include "ResultText.h"

#include <cstring>

namespace {

// Matching yields the processor once per so many lines: often enough for a
// huge file, rarely enough to cost nothing on ordinary ones.
constexpr int kLinesPerYield = 1024;

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

} // namespace

LineMatcher::LineMatcher(const QString &keyword, bool regexpMode, bool wordMode,
                         Qt::CaseSensitivity caseSensitivity, int tabWidth)
    : keyword(keyword)
    , regexpMode(regexpMode)
    , wordMode(wordMode)
    , caseSensitivity(caseSensitivity)
    , tabWidth(tabWidth)
    , expression(keyword, caseSensitivity, QRegExp::RegExp)
    , wordBoundary(QStringLiteral("\\b"))
    , lineFilter(keyword, regexpMode, caseSensitivity)
{
}

int LineMatcher::hitPosition(const QString &line)
{
    if (regexpMode)
        return expression.indexIn(line);

    const int position = line.indexOf(keyword, 0, caseSensitivity);
    if (position < 0 || !wordMode)
        return position;
    // The hit stands when the word occurs whole somewhere in the line; it is
    // still reported where the text first occurs.
    const QStringList words = line.split(wordBoundary);
    for (const QString &word : words) {
        if (word.compare(keyword, caseSensitivity) == 0)
            return position;
    }
    return -1;
}

namespace {

using Verdict = LineStartFilter::Verdict;

// The lines of a text that is decoded already; with a filter, the lines it
// rules out are not given to the expression.
class TextLines
{
public:
    TextLines(const QString &text, const LineStartFilter *filter)
        : text(text)
        , filter(filter)
    {
    }
    int size() const { return text.size(); }
    int lineEnd(int from) const
    {
        const int end = text.indexOf(QLatin1Char('\n'), from);
        return end < 0 ? text.size() : end;
    }
    Verdict verdict(int start, int end) const
    {
        if (end == start)
            return Verdict::NoMatch;
        return filter ? filter->judgeText(text.constData() + start, end - start, false) : Verdict::Undecided;
    }
    // A view into the text: only lines with a hit are copied.
    QString line(int start, int end) const { return QString::fromRawData(text.constData() + start, end - start); }

private:
    const QString &text;
    const LineStartFilter *filter;
};

// The lines of a file in UTF-8, EUC-JP or Shift-JIS, judged by their bytes. In
// these encodings a line feed or carriage return byte is always that
// character, and the decoders never take one into a broken character:
// splitting the bytes first gives the lines that decoding first would give.
class ByteLines
{
public:
    ByteLines(const QByteArray &bytes, int codeSet, LineEnds ends, const LineStartFilter &filter,
              ByteLineDecoder &decoder)
        : bytes(bytes)
        , codeSet(codeSet)
        , ends(ends)
        , filter(filter)
        , decoder(decoder)
    {
    }
    int size() const { return bytes.size(); }
    int lineEnd(int from) const
    {
        const void *cut = std::memchr(bytes.constData() + from, ends.cut, size_t(bytes.size() - from));
        return cut ? int(static_cast<const char *>(cut) - bytes.constData()) : bytes.size();
    }
    Verdict verdict(int start, int end) const
    {
        const bool utf8 = codeSet == kUtf8;
        // The decoder drops a byte-order mark at the start of the file.
        const int judged = utf8 && start == 0 && bytes.startsWith(kUtf8Mark) ? int(sizeof kUtf8Mark) - 1 : start;
        return end > judged ? filter.judge(bytes.constData() + judged, end - judged, utf8) : Verdict::NoMatch;
    }
    QString line(int start, int end) const { return decoder.decode(bytes, start, end, codeSet, ends); }

private:
    const QByteArray &bytes;
    int codeSet;
    LineEnds ends;
    const LineStartFilter &filter;
    ByteLineDecoder &decoder;
};

// The lines of a file in UTF-16 or UTF-32, judged by the first units of each.
class UnitLines
{
public:
    UnitLines(const QByteArray &bytes, int codeSet, LineEnds ends, const LineStartFilter &filter)
        : bytes(bytes)
        , codeSet(codeSet)
        , units(bytes, codeSet, ends)
        , filter(filter)
    {
    }
    int size() const { return units.count(); }
    int lineEnd(int from) const { return units.lineEnd(from); }
    Verdict verdict(int start, int end) const
    {
        // The decoder drops a byte-order mark at the start of the file.
        const int judged = start == 0 && units.count() > 0 && units.at(0) == kByteOrderMark ? 1 : start;
        // A unit beyond the Basic Multilingual Plane decodes to characters
        // that fold to no ASCII letter, as the replacement character does.
        QChar first[kMostJudgedUnits];
        const int wanted = qMin(filter.charactersJudged() + kSpareUnits, kMostJudgedUnits);
        int count = 0;
        for (; count < wanted && judged + count < end; ++count) {
            const quint32 unit = units.at(judged + count);
            first[count] = unit <= 0xFFFF ? QChar(ushort(unit)) : QChar(QChar::ReplacementCharacter);
        }
        return count > 0 ? filter.judgeText(first, count, judged + count < end) : Verdict::NoMatch;
    }
    QString line(int start, int end) const { return decodedUnitLine(bytes, units, start, end, codeSet); }

private:
    static constexpr quint32 kByteOrderMark = 0xFEFF;
    // The units handed to a verdict: what it looks at, and some more for
    // line breaks among them; a verdict that needs more is left to the
    // expression.
    static constexpr int kSpareUnits = 4;
    static constexpr int kMostJudgedUnits = 64;

    const QByteArray &bytes;
    int codeSet;
    WideUnits units;
    const LineStartFilter &filter;
};

} // namespace

QStringList LineMatcher::matchText(const QString &text)
{
    return matchLines(TextLines(text, nullptr));
}

QStringList LineMatcher::matchBytes(const QByteArray &bytes, int codeSet, int lineBreak)
{
    if (!lineFilter.isActive())
        return matchText(decodeText(bytes, codeSet, lineBreak));
    const LineEnds ends(lineBreak);
    if (codeSet == kUtf8 || codeSet == kEucJp || codeSet == kShiftJis)
        return matchLines(ByteLines(bytes, codeSet, ends, lineFilter, byteDecoder));
    if (WideUnits::isWide(codeSet))
        return matchLines(UnitLines(bytes, codeSet, ends, lineFilter));
    // A form with shift states, such as ISO 2022-JP, is decoded whole; its
    // lines are still judged before the expression runs.
    const QString text = decodeText(bytes, codeSet, lineBreak);
    return matchLines(TextLines(text, &lineFilter));
}

template <typename Lines>
QStringList LineMatcher::matchLines(const Lines &lines)
{
    QStringList hits;
    int lineNumber = 0;
    for (int start = 0; start <= lines.size(); ++lineNumber) {
        const int end = lines.lineEnd(start);
        if ((lineNumber + 1) % kLinesPerYield == 0)
            platform::yieldProcessor();
        const Verdict verdict = lines.verdict(start, end);
        if (verdict != Verdict::NoMatch) {
            const QString line = lines.line(start, end);
            int position = 0;
            if (verdict == Verdict::Undecided)
                position = line.isEmpty() ? -1 : hitPosition(line);
            if (position >= 0)
                hits.append(resulttext::hitLine(lineNumber + 1, matchColumn(line, position, tabWidth), line));
        }
        start = end + 1;
    }
    return hits;
}

int matchColumn(const QString &line, int position, int tabWidth)
{
    int width = 0;
    for (int i = 0; i < position && i < line.size(); ++i) {
        const QChar ch = line.at(i);
        if (ch == QLatin1Char('\t'))
            width += tabWidth > 0 ? tabWidth - width % tabWidth : 1;
        else if (ch.unicode() < 0x80)
            width += 1;
        else if (!(ch.isLowSurrogate() && i > 0 && line.at(i - 1).isHighSurrogate()))
            width += 2; // the second half of a surrogate pair adds nothing
    }
    return width + 1;
}
