#include "LineStartFilter.h"

#include <QStringList>

namespace {

constexpr char kCarriageReturn = '\r';

// Characters that stand for themselves in a QRegExp expression.
bool isLiteral(QChar ch)
{
    static const QString special = QStringLiteral("\\^$.|?*+()[]{}");
    return ch.unicode() >= 0x20 && ch.unicode() < 0x7F && !special.contains(ch);
}

// A branch without the word boundaries ("\b") around it: they only ever rule
// out more lines, so the filter may leave them to the expression.
QString withoutBoundaries(QString branch)
{
    const QString boundary = QStringLiteral("\\b");
    while (branch.startsWith(boundary))
        branch.remove(0, boundary.size());
    // "\b" at the end is a boundary only when its backslash is not escaped.
    while (branch.endsWith(boundary) && !branch.endsWith(QLatin1Char('\\') + boundary))
        branch.chop(boundary.size());
    return branch;
}

char asciiLower(char byte)
{
    return byte >= 'A' && byte <= 'Z' ? char(byte - 'A' + 'a') : byte;
}

// True when the line begins with `start`, or may begin with it once decoded.
bool mayStartWith(const char *line, int length, const QByteArray &start, bool ignoreCase)
{
    int at = 0;
    for (const char wanted : start) {
        while (at < length && line[at] == kCarriageReturn)
            ++at;
        if (at == length)
            return false;
        const char byte = line[at++];
        if (uchar(byte) >= 0x80)
            return true;
        if ((ignoreCase ? asciiLower(byte) : byte) != wanted)
            return false;
    }
    return true;
}

} // namespace

LineStartFilter::LineStartFilter(const QString &expression, bool regexpMode, Qt::CaseSensitivity caseSensitivity)
    : ignoreCase(caseSensitivity == Qt::CaseInsensitive)
{
    if (!regexpMode)
        return;
    QVector<QByteArray> parsed;
    for (const QString &each : expression.split(QLatin1Char('|'))) {
        const QString branch = withoutBoundaries(each);
        if (branch.size() < 2 || branch.at(0) != QLatin1Char('^'))
            return;
        QByteArray start;
        for (const QChar ch : branch.midRef(1)) {
            if (!isLiteral(ch))
                return;
            start += ignoreCase ? asciiLower(char(ch.unicode())) : char(ch.unicode());
        }
        parsed.append(start);
    }
    starts = parsed;
}

bool LineStartFilter::mayMatch(const char *line, int length) const
{
    for (const QByteArray &start : starts) {
        if (mayStartWith(line, length, start, ignoreCase))
            return true;
    }
    return false;
}
