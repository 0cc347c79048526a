#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QByteArray;
class QPoint;
class QSize;

// How values are written in the settings file, which the toolkit's INI
// format (QSettings) wrote in earlier versions and people edit by hand.
//
// A value the toolkit could have written is read as the toolkit reads it (see
// IniToolkitForm.h): its escapes undone, its quotes taken off, a comma
// outside quotes dividing a list. Any other value was written by hand and is
// taken as written: double quotes, commas, backslashes, semicolons and blanks
// inside it are part of it, so "%f" +%l reaches the editor as it stands and
// C:\Program Files\ed.exe keeps its backslashes; only the blanks around it
// are dropped. A hand-written value wholly in one pair of double quotes
// stands for the text between them, in which \" \\ \n \r \t and \xHH are
// escapes. A hand-written list is its items separated by commas, an item in
// quotes holding commas. An empty value is an empty list, as earlier versions
// wrote it.
//
// Every value is written in the toolkit's form, so that it reads back alike
// here and in the toolkit. A reader gives no value for text not of its kind.

/// The text that `written` stands for.
QString readIniText(const QString &written);
/// The toolkit's written form of `text`.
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
