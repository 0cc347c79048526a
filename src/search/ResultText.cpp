#include "ResultText.h"

#include <algorithm>

namespace resulttext {

namespace {

const QLatin1String kFileLineMark("::");
const QLatin1Char kFieldEnd(':');
constexpr int kNumberWidth = 5;

// The most characters an int takes in decimal, with its sign.
constexpr int kMostNumberChars = 11;

// Writes `number` at `out`, right-aligned in its field; longer numbers take
// what they need. Returns the end of what it wrote.
QChar *writeRightAligned(QChar *out, int number)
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
    for (int pad = int(sizeof digits) - start; pad < kNumberWidth; ++pad)
        *out++ = QLatin1Char(' ');
    for (int i = start; i < int(sizeof digits); ++i)
        *out++ = QLatin1Char(digits[i]);
    return out;
}

} // namespace

QString fileLine(const QString &path)
{
    return kFileLineMark + path;
}

bool isFileLine(QStringView line)
{
    return line.startsWith(kFileLineMark);
}

QString pathOfFileLine(const QString &line)
{
    return line.mid(kFileLineMark.size());
}

QString hitLine(int lineNumber, int column, QStringView text)
{
    // Written in place into one string: a search formats every hit, and
    // arg() would cost three more strings per hit, appending piece by piece
    // a call per piece.
    QString line(2 + 2 * (kMostNumberChars + 1) + text.size(), Qt::Uninitialized);
    QChar *out = line.data();
    *out++ = QLatin1Char(' ');
    *out++ = QLatin1Char(' ');
    out = writeRightAligned(out, lineNumber);
    *out++ = kFieldEnd;
    out = writeRightAligned(out, column);
    *out++ = kFieldEnd;
    std::copy(text.begin(), text.end(), out);
    line.truncate(int(out - line.constData()) + text.size());
    return line;
}

bool isHitLine(QStringView line)
{
    return line.startsWith(QLatin1Char(' '));
}

Hit parseHitLine(QStringView line)
{
    Hit hit;
    const int lineEnd = line.indexOf(kFieldEnd);
    hit.line = line.left(lineEnd).trimmed().toInt();
    if (lineEnd < 0)
        return hit;
    const int columnEnd = line.indexOf(kFieldEnd, lineEnd + 1);
    hit.column = line.mid(lineEnd + 1, columnEnd < 0 ? -1 : columnEnd - lineEnd - 1).trimmed().toInt();
    hit.text = hitTextOf(line);
    return hit;
}

QStringView hitTextOf(QStringView line)
{
    const int lineEnd = line.indexOf(kFieldEnd);
    const int columnEnd = lineEnd < 0 ? -1 : line.indexOf(kFieldEnd, lineEnd + 1);
    return columnEnd < 0 ? QStringView() : line.mid(columnEnd + 1);
}

} // namespace resulttext
