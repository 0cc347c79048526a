#include "ResultLine.h"

#include "ResultText.h"

#include <QTextBlock>

bool isLocationLine(const QString &text)
{
    return resulttext::isFileLine(text) || resulttext::isHitLine(text);
}

// The upward search stops at a file line or at any line starting with a
// letter (a summary or heading line).
static bool endsUpwardSearch(const QString &text)
{
    return (!text.isEmpty() && text.at(0).isLetter()) || resulttext::isFileLine(text);
}

ResultLocation locateResultLine(const QTextBlock &block)
{
    ResultLocation location;
    QTextBlock fileLine = block;
    const QString text = block.text();
    if (resulttext::isHitLine(text)) {
        const resulttext::Hit hit = resulttext::parseHitLine(text);
        location.line = hit.line;
        location.column = hit.column;
        while (!endsUpwardSearch(fileLine.text()) && fileLine.previous().isValid())
            fileLine = fileLine.previous();
    }
    location.file = resulttext::pathOfFileLine(fileLine.text());
    return location;
}
