#include "ResultText.h"

namespace resulttext {

namespace {

const QLatin1String kFileLineMark("::");
const QLatin1Char kFieldEnd(':');
constexpr int kNumberWidth = 5;

// `number` right-aligned in its field; longer numbers take what they need.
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
    for (int pad = width; pad < kNumberWidth; ++pad)
        line += QLatin1Char(' ');
    line += QLatin1String(digits + start, width);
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
    // Built in place: a search formats every hit, and arg() would cost three
    // more strings per hit.
    QString line;
    line.reserve(2 + 2 * (kNumberWidth + 1) + text.size());
    line += QLatin1String("  ");
    appendRightAligned(line, lineNumber);
    line += kFieldEnd;
    appendRightAligned(line, column);
    line += kFieldEnd;
    line += text;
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
