#include "LineMatcher.h"

#include "CodeSet.h"
#include "FileLoader.h"
#include "Platform.h"

#include <QTextCodec>

#include <cstring>

namespace {

// Matching yields the processor once per so many lines: often enough for a
// huge file, rarely enough to cost nothing on ordinary ones.
constexpr int kLinesPerYield = 1024;

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

// `number` right-aligned in 5 characters; longer numbers take what they need.
void appendRightAligned(QString &line, int number)
{
    char digits[16];
    int start = sizeof digits;
    unsigned value = number < 0 ? 0u - unsigned(number) : unsigned(number);
    do {
        digits[--start] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    if (number < 0)
        digits[--start] = '-';
    const int width = int(sizeof digits) - start;
    for (int pad = width; pad < 5; ++pad)
        line += QLatin1Char(' ');
    line += QLatin1String(digits + start, width);
}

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

QStringList LineMatcher::matchText(const QString &text)
{
    QStringList hits;
    const QChar *data = text.constData();
    const int length = text.size();
    int lineNumber = 0;
    for (int start = 0; start <= length; ++lineNumber) {
        int end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = length;
        if ((lineNumber + 1) % kLinesPerYield == 0)
            platform::yieldProcessor();
        if (end > start) {
            // A view into the text: only lines with a hit are copied.
            const QString line = QString::fromRawData(data + start, end - start);
            const int position = hitPosition(line);
            if (position >= 0)
                hits.append(resultLine(lineNumber + 1, matchColumn(line, position, tabWidth),
                                       QString(line.constData(), line.size())));
        }
        start = end + 1;
    }
    return hits;
}

QStringList LineMatcher::matchBytes(const QByteArray &bytes, int codeSet)
{
    const bool asciiCompatible = codeSet == kUtf8 || codeSet == kEucJp || codeSet == kShiftJis;
    if (asciiCompatible && lineFilter.isActive())
        return matchLinesOfBytes(bytes, codeSet);
    return matchText(decodeText(bytes, codeSet));
}

namespace {

// The line from `start` to `end` (its line feed, or the end of the bytes)
// decoded as decoding the whole file would decode it, carriage returns dropped.
QString decodedLine(const QByteArray &bytes, int start, int end, int codeSet)
{
    const char *data = bytes.constData();
    QString line;
    if (codeSet == kUtf8) {
        // A later line is decoded with the line feed before it, dropped
        // afterwards: the decoder takes a byte-order mark at the start of its
        // input for the file's own and drops it.
        const int from = start > 0 ? start - 1 : 0;
        line = QString::fromUtf8(data + from, end - from);
        if (from < start)
            line.remove(0, 1);
    } else {
        // Decoded with its line feed, dropped afterwards: a character cut off
        // by the end of the input is dropped silently, but one cut off by the
        // line feed gives a replacement character.
        const bool withFeed = end < bytes.size();
        line = codecForCodeSet(codeSet)->toUnicode(data + start, end - start + (withFeed ? 1 : 0));
        if (withFeed)
            line.chop(1);
    }
    line.remove(QLatin1Char('\r'));
    return line;
}

} // namespace

// In these encodings a line feed byte is always a line feed, and the decoders
// never take one into a broken character: splitting the bytes first gives the
// lines that decoding first would give.
QStringList LineMatcher::matchLinesOfBytes(const QByteArray &bytes, int codeSet)
{
    QStringList hits;
    const char *data = bytes.constData();
    const int length = bytes.size();
    const bool utf8 = codeSet == kUtf8;
    int lineNumber = 0;
    for (int start = 0; start <= length; ++lineNumber) {
        const void *feed = std::memchr(data + start, '\n', size_t(length - start));
        const int end = feed ? int(static_cast<const char *>(feed) - data) : length;
        if ((lineNumber + 1) % kLinesPerYield == 0)
            platform::yieldProcessor();
        // The decoder drops a byte-order mark at the start of the file.
        const int judged = utf8 && start == 0 && bytes.startsWith(kUtf8Mark) ? int(sizeof kUtf8Mark) - 1 : start;
        const LineStartFilter::Verdict verdict =
            end > judged ? lineFilter.judge(data + judged, end - judged, utf8) : LineStartFilter::Verdict::NoMatch;
        if (verdict != LineStartFilter::Verdict::NoMatch) {
            const QString line = decodedLine(bytes, start, end, codeSet);
            int position = 0;
            if (verdict == LineStartFilter::Verdict::Undecided)
                position = line.isEmpty() ? -1 : hitPosition(line);
            if (position >= 0)
                hits.append(resultLine(lineNumber + 1, matchColumn(line, position, tabWidth), line));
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

QString resultLine(int lineNumber, int column, const QString &text)
{
    // Built in place: formatting with arg() costs three more strings per hit.
    QString line;
    line.reserve(2 + 2 * 6 + text.size());
    line += QLatin1String("  ");
    appendRightAligned(line, lineNumber);
    line += QLatin1Char(':');
    appendRightAligned(line, column);
    line += QLatin1Char(':');
    line += text;
    return line;
}
