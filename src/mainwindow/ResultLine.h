#pragma once

#include <QString>

class QTextBlock;

/// Where a line of the result pane points: a file, and a 1-based line and
/// display column in it (1 and 1 for the file line itself).
struct ResultLocation
{
    QString file;
    int line = 1;
    int column = 1;
};

/// True for a file line ("::" and a path) or a hit line (starts with a blank).
bool isLocationLine(const QString &text);

/// The location of result-pane line `block`, which `isLocationLine` accepts.
/// A hit line takes its file from the nearest file line above it; when none
/// is found the pane's first line stands in for it.
ResultLocation locateResultLine(const QTextBlock &block);
