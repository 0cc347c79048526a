#pragma once

#include <QString>
#include <QStringView>

// The text a search produces, which the result pane shows and the window,
// the draft records and the selection list read back: for each file with
// hits a file line, "::" and the file's path, followed by its hit lines, two
// blanks, the line number and the display column right-aligned in five
// characters each and ended by ":", then the line's text. This is the only
// place that builds or takes apart those lines.
namespace resulttext {

/// The file line of `path`.
QString fileLine(const QString &path);
/// True when `line` is a file line.
bool isFileLine(QStringView line);
/// The path of the file line `line`.
QString pathOfFileLine(const QString &line);

/// The hit line of `text`, the line `lineNumber` of its file (from 1), with the
/// hit at display column `column`; longer numbers widen their field.
QString hitLine(int lineNumber, int column, QStringView text);
/// True when `line` is a hit line: it starts with a blank.
bool isHitLine(QStringView line);

/// Where a hit line points and what it shows.
struct Hit
{
    int line = 0;   // 0 when the field holds no number
    int column = 0; // 0 when the field holds no number, or is missing
    QStringView text;
};
/// The parts of the hit line `line`; `text` refers into `line`, and is empty
/// when the line has no text field.
Hit parseHitLine(QStringView line);
/// The text field of the hit line `line` (as parseHitLine gives it), without
/// reading the numbers.
QStringView hitTextOf(QStringView line);

} // namespace resulttext
