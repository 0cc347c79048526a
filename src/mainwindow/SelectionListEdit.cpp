/*
 * Reads the selection list back as one string per text block; an empty editor gives one empty
 * string.
 */
#include "SelectionListEdit.h"

#include <QTextBlock>
#include <QTextDocument>

QStringList SelectionListEdit::lines() const
{
    QStringList lines;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines.append(block.text());
    return lines;
}
