#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// Values and keys as the toolkit's INI format (QSettings) writes and reads
// them, for files that it wrote or that other programs wrote through it.
//
// Its writer puts a backslash before a double quote, a backslash and each
// control character (\t \n \r \0 \a \b \f \v, the others as \xNN), quotes a
// whole value that holds ";", "," or "=" or begins or ends with a blank, and
// writes "@@" for a leading "@". Without a text codec it writes characters
// beyond ASCII as \xNNNN too. A list is its items joined by ", ", an empty
// list "@Invalid()". Other kinds are tagged: @ByteArray(...), @Point(x y),
// @Size(w h), @Rect(x y w h), @Variant(...) for the rest.

/// What the toolkit's reader makes of a value: one text, or a list when a
/// comma outside quotes divides it.
struct ToolkitItems
{
    /// The items with their escapes undone; one unless `isList`.
    QStringList items;
    bool isList = false;
};

/// The items of `written` as the toolkit reads them, or none when its writer
/// could not have written it: a backslash that begins none of its escapes, a
/// double quote that neither opens nor closes a whole item, or ";" or "="
/// outside quotes.
std::optional<ToolkitItems> toolkitItems(const QString &written);

/// The value an item with its escapes undone stands for: "@@" stands for a
/// leading "@", and the tagged forms for their kinds ("@Invalid()" for no
/// value); any other text for itself.
QVariant toolkitVariant(const QString &item);

/// The written form of `text`, in the toolkit's form with the file's codec,
/// UTF-8: characters beyond ASCII are written as they are.
QString toolkitWrittenText(const QString &text);

/// The written form of a list of texts. A list of one empty text is written
/// as "" (the toolkit writes nothing, which this program reads as no list).
QString toolkitWrittenList(const QStringList &texts);

/// The written form of the bytes.
QString toolkitWrittenByteArray(const QByteArray &bytes);

/// A key's or a group's name as written in the file: the toolkit writes
/// characters other than letters, digits, "_", "-" and "." as %XX or %UXXXX
/// and "/" as "\". A name that holds anything else was not written by the
/// toolkit and is taken as it stands.
QString toolkitReadKey(const QString &written);
