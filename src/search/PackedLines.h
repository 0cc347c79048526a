#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <vector>

/// Lines of text kept in large blocks instead of a string each: a search holds
/// every result line until the window takes it, often a hundred thousand, and
/// a string apiece costs about three times the text's own memory. A line of
/// ASCII takes a byte a character, any other line its UTF-16 units as they
/// are, so every line comes back exactly as it went in.
class PackedLines
{
public:
    void append(const QString &line);
    /// The lines not taken yet.
    int size() const { return int(lines.size() - firstUntaken); }
    /// Moves up to `maximum` lines (all when `maximum` is below 1) from the
    /// front to the end of `target`, in order; returns how many.
    int takeFront(QStringList &target, int maximum);
    /// Like `takeFront`, but appends the lines to `target` in UTF-8 (as
    /// QString::toUtf8 spells them), each ended by a line feed.
    int takeFrontUtf8(QByteArray &target, int maximum);
    void clear();

private:
    struct Line
    {
        quint32 block;
        quint32 offset;
        quint32 units;
        bool wide;
    };

    char *reserve(quint32 bytes, Line &line);
    /// How many lines a take of at most `maximum` moves.
    int countToTake(int maximum) const { return (maximum >= 1 && maximum < size()) ? maximum : size(); }
    /// Marks `count` more lines taken.
    void dropFront(int count);

    std::vector<std::unique_ptr<char[]>> blocks;
    quint32 lastBlockSize = 0;
    quint32 lastBlockUsed = 0;
    std::deque<Line> lines;
    std::size_t firstUntaken = 0;
};
