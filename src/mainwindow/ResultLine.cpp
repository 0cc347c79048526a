#include "ResultLine.h"

#include <QStringList>
#include <QTextBlock>

bool isLocationLine(const QString &text)
{
    return text.startsWith(QLatin1Char(':')) || text.startsWith(QLatin1Char(' '));
}

// The upward search stops at a file line or at any line starting with a
// letter (a summary or heading line).
static bool endsUpwardSearch(const QString &text)
{
    return (!text.isEmpty() && text.at(0).isLetter()) || text.startsWith(QLatin1String("::"));
}

ResultLocation locateResultLine(const QTextBlock &block)
{
    ResultLocation location;
    QTextBlock fileLine = block;
    if (block.text().startsWith(QLatin1Char(' '))) {
        const QStringList parts = block.text().split(QLatin1Char(':'));
        // Text that is no number gives 0, as does a missing column.
        location.line = parts.at(0).trimmed().toInt();
        location.column = parts.size() > 1 ? parts.at(1).trimmed().toInt() : 0;
        while (!endsUpwardSearch(fileLine.text()) && fileLine.previous().isValid())
            fileLine = fileLine.previous();
    }
    location.file = fileLine.text().mid(2);
    return location;
}
