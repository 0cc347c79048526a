#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

/// A line of a text from `start`: its content runs to `breakAt`, its own line
/// break (CR, LF or CR LF; none at the end of the text) is `breakLength` long.
struct TextLine
{
    int start = 0;
    int breakAt = 0;
    int breakLength = 0;
    int end() const { return breakAt + breakLength; }
    QStringView content(const QString &text) const { return QStringView(text).mid(start, breakAt - start); }
};

/// The line of `text` that starts at `start`.
inline TextLine textLineAt(const QString &text, int start)
{
    TextLine line;
    line.start = start;
    line.breakAt = start;
    const int size = text.size();
    const QChar *chars = text.constData();
    while (line.breakAt < size && chars[line.breakAt] != QLatin1Char('\n') && chars[line.breakAt] != QLatin1Char('\r'))
        ++line.breakAt;
    if (line.breakAt < size) {
        const bool crlf = chars[line.breakAt] == QLatin1Char('\r') && line.breakAt + 1 < size
                          && chars[line.breakAt + 1] == QLatin1Char('\n');
        line.breakLength = crlf ? 2 : 1;
    }
    return line;
}
