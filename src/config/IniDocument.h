#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

/// The settings file line by line, so that writing it back changes only the
/// values it is given: every other line (a comment, a key this program does
/// not know, a value as the user wrote it) comes back byte for byte.
///
/// A key is "group/name" for a key in the section [group], or "name" for one
/// in [General] or above the first section, both named as the toolkit reads
/// them ("c%2B%2B" is "c++"). A line "name=value" holds a key;
/// its value is the text after the first "=", blanks and tabs around it taken
/// off. Lines starting with ";" or "#" are comments.
class IniDocument
{
public:
    /// The document of UTF-8 `bytes`; a byte-order mark is skipped, and a line
    /// ends at LF or CR LF.
    static IniDocument fromBytes(const QByteArray &bytes);
    /// The document as UTF-8 with a byte-order mark, each line ended by LF.
    QByteArray toBytes() const;

    /// Whether `key` has a line.
    bool contains(const QString &key) const;
    /// The value of `key` as written (its last line when it has several);
    /// empty when it has none.
    QString value(const QString &key) const;
    /// The names of the keys in the section of `group`, in file order, once each.
    QStringList keysOf(const QString &group) const;
    /// Gives `key` the written value `text`: its line is rewritten, or left
    /// as it is when it already holds `text`; a missing key gets a line at the
    /// end of its section, which is added when missing.
    void setValue(const QString &key, const QString &text);

private:
    struct Line
    {
        QByteArray bytes;
        /// The group of the section the line lies in ("" for the general one).
        QString group;
        /// For a key line: its name; empty for any other line.
        QString name;
        /// For a key line: where its value starts in `bytes`.
        int valueStart = -1;
        bool header = false;
    };

    static Line parseLine(const QByteArray &bytes, const QString &group);
    int lastLineOf(const QString &group, const QString &name) const;
    /// Where a new key of `group` goes; adds the section's header when missing.
    int insertionPointFor(const QString &group);

    QVector<Line> m_lines;
};
