#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QByteArray;
class QPoint;
class QSize;

// How values are written in the settings file, which people edit by hand.
//
// Text is taken exactly as written: double quotes, commas, backslashes,
// semicolons and blanks inside it are part of it, so an editor's argument line
// such as "%f" +%l reaches the editor as it stands; only the blanks around a
// value are dropped. The one exception is the quoted form, a value that opens
// with a double quote and ends with the first one not escaped by a backslash:
// it stands for the text between them, in which \" \\ \n \r \t and \xHH (two
// hex digits) are a quote, a backslash, line feed, carriage return, tab and
// any other control character; every other backslash is itself. The program
// writes text that way only when it would not read back as written (blanks at
// either end, a line break, text in the quoted form itself).
//
// A list is its items separated by commas, each item taken like text but
// without its commas; an item in quotes may hold commas. An empty value is an
// empty list ("@Invalid()", the toolkit's form, too).
//
// The other kinds are written in the toolkit's own forms (true, 12,
// @Size(800 600), @ByteArray(...)), so that files written by it read alike.
// A reader gives no value for text that is not of its kind.

/// The text that `written` stands for.
QString readIniText(const QString &written);
/// The written form of `text`: `text` itself unless it would read back otherwise.
QString writeIniText(const QString &text);

QStringList readIniTextList(const QString &written);
QString writeIniTextList(const QStringList &texts);

/// true or false in any letter case, or a number (nonzero is true).
std::optional<bool> readIniBool(const QString &written);
QString writeIniBool(bool value);

std::optional<int> readIniInt(const QString &written);
QString writeIniInt(int value);

/// @Point(x y)
std::optional<QPoint> readIniPoint(const QString &written);
QString writeIniPoint(const QPoint &point);

/// @Size(width height)
std::optional<QSize> readIniSize(const QString &written);
QString writeIniSize(const QSize &size);

/// @ByteArray(...) with the toolkit's escapes, quoted as the toolkit quotes it.
std::optional<QByteArray> readIniByteArray(const QString &written);
QString writeIniByteArray(const QByteArray &bytes);
