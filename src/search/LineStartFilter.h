#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <array>

/// Judges from a line's bytes alone whether it matches an expression made only
/// of anchored literal starts, word boundaries allowed around them, such as
/// "\b^categories:|^draft\b": most lines need neither decoding nor the
/// expression. Valid for encodings in which a line starts with a character and
/// an ASCII byte there and after ASCII bytes is that ASCII character (UTF-8,
/// EUC-JP, Shift-JIS). Where the bytes leave it open, the expression decides.
class LineStartFilter
{
public:
    enum class Verdict {
        NoMatch,
        MatchAtStart, // the expression matches at the line's first character
        Undecided,    // characters that may fold to ASCII, or dropped line breaks, where it matters
    };

    /// Active only in regular-expression mode for an expression of that form.
    LineStartFilter(const QString &expression, bool regexpMode, Qt::CaseSensitivity caseSensitivity);

    /// False when the expression is of another form: every line is undecided.
    bool isActive() const { return !starts.isEmpty(); }

    /// The verdict on the line of `length` (at least 1) bytes at `line`,
    /// without the character that ends it, once the other of carriage return
    /// and line feed is dropped from it and the rest decoded (see LineEnds).
    /// `utf8` tells which characters beyond ASCII may fold to ASCII; in other
    /// encodings any may.
    Verdict judge(const char *line, int length, bool utf8) const;

    /// How many characters of a line, dropped line breaks not counted, a
    /// verdict looks at, at most.
    int charactersJudged() const { return longestLiteral + 1; }

    /// The same for a decoded line of `length` (at least 1) characters whose
    /// line break characters are not dropped yet. `cut` tells that the line
    /// goes on beyond the characters given.
    Verdict judgeText(const QChar *line, int length, bool cut) const;

    /// One anchored literal of the expression.
    struct Start
    {
        QByteArray literal; // ASCII, lower-cased when case is ignored
        bool boundaryBefore = false;
        bool boundaryAfter = false;
    };

private:
    QVector<Start> starts;
    bool ignoreCase;
    int longestLiteral = 0;
    // The bytes a line can start with and not be ruled out at once: the first
    // letters of the literals, a dropped line break, and every byte beyond
    // ASCII; in UTF-8 only those that begin a character that may fold to ASCII.
    std::array<bool, 256> openingBytes{};
    std::array<bool, 256> openingUtf8Bytes{};
};
