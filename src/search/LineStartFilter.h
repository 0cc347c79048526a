#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

/// Rules out, from its bytes alone, a line that cannot match an expression made
/// only of anchored literal starts such as "^categories:|^draft", so that most
/// lines of a file need no decoding. Valid for encodings that keep ASCII bytes
/// as ASCII characters (UTF-8). A line it lets pass still goes to the
/// expression: the filter only ever errs towards letting a line pass.
class LineStartFilter
{
public:
    /// Active only in regular-expression mode for an expression of that form.
    LineStartFilter(const QString &expression, bool regexpMode, Qt::CaseSensitivity caseSensitivity);

    /// False when the expression is of another form: every line may match.
    bool isActive() const { return !starts.isEmpty(); }

    /// False when the line of `length` bytes at `line` (without its line feed)
    /// cannot match. Carriage returns are skipped, as the matcher drops them;
    /// a byte above 0x7F lets the line pass (it may fold to an ASCII letter).
    bool mayMatch(const char *line, int length) const;

private:
    QVector<QByteArray> starts; // ASCII, lower-cased when case is ignored
    bool ignoreCase;
};
