#pragma once

#include "LineDecoding.h"
#include "LineStartFilter.h"

#include <QByteArray>
#include <QRegExp>
#include <QString>
#include <QStringList>

/// Finds the lines of a text that contain the search expression and formats
/// them for the result pane. One matcher per worker thread: matching changes
/// the state of its expression.
class LineMatcher
{
public:
    /// `keyword` is a QRegExp expression in regular-expression mode, else plain
    /// text; whole-word mode applies to plain text only (an expression carries
    /// its own word boundaries). A tab width below 1 counts a tab as one column.
    LineMatcher(const QString &keyword, bool regexpMode, bool wordMode,
                Qt::CaseSensitivity caseSensitivity, int tabWidth);

    /// Position of the hit in `line`, or -1.
    int hitPosition(const QString &line);

    /// The result line of every hit in `text`, whose lines are separated by line
    /// feeds and numbered from 1. Empty lines are never reported.
    QStringList matchText(const QString &text);

    /// The same for a file's `bytes` in code set `codeSet` with line breaks
    /// of kind `lineBreak`, its lines cut where LineEnds says. Where the
    /// expression allows, lines that cannot match are ruled out without it,
    /// and where the encoding allows, before they are decoded; the hits are
    /// those of matchText on decodeText's text.
    QStringList matchBytes(const QByteArray &bytes, int codeSet, int lineBreak);

private:
    template <typename Lines>
    QStringList matchLines(const Lines &lines);

    QString keyword;
    bool regexpMode;
    bool wordMode;
    Qt::CaseSensitivity caseSensitivity;
    int tabWidth;
    QRegExp expression;
    QRegExp wordBoundary;
    LineStartFilter lineFilter;
    ByteLineDecoder byteDecoder;
};

/// 1 + the display width of the first `position` characters of `line`: a
/// character below U+0080 counts 1, any other 2, a tab up to the next tab stop.
int matchColumn(const QString &line, int position, int tabWidth);
