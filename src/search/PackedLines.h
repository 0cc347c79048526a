#pragma once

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

    std::vector<std::unique_ptr<char[]>> blocks;
    quint32 lastBlockSize = 0;
    quint32 lastBlockUsed = 0;
    std::deque<Line> lines;
    std::size_t firstUntaken = 0;
};
