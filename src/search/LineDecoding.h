#pragma once

#include <QByteArray>
#include <QString>
#include <QTextCodec>
#include <QtEndian>

/// Where the lines of a file end: at each line feed, or, in a file whose line
/// breaks are carriage returns alone, at each carriage return. There the
/// other of the two ends no line and is dropped from the lines' text, as a
/// carriage return before a line feed is elsewhere.
struct LineEnds
{
    /// For a file of line-break kind `lineBreak` (LineBreak).
    explicit LineEnds(int lineBreak);

    char cut;     // the character that ends a line
    char dropped; // the character removed from a line's text
};

/// The code units of a file in UTF-16 or UTF-32, in the file's byte order; an
/// incomplete unit at the end, which the decoder drops, is left out. A unit
/// that is a line feed or a carriage return is always one: no other character
/// holds it.
class WideUnits
{
public:
    /// `codeSet` must be one of the wide forms (see `isWide`); `ends` says
    /// where its lines end.
    WideUnits(const QByteArray &bytes, int codeSet, LineEnds ends);

    /// True for UTF-16 and UTF-32 in either byte order.
    static bool isWide(int codeSet);

    int count() const { return unitCount; }
    /// Bytes per unit: 2 or 4.
    int unitWidth() const { return width; }
    quint32 at(int index) const
    {
        const uchar *unit = data + index * width;
        if (width == 2)
            return littleEndian ? qFromLittleEndian<quint16>(unit) : qFromBigEndian<quint16>(unit);
        return littleEndian ? qFromLittleEndian<quint32>(unit) : qFromBigEndian<quint32>(unit);
    }
    /// The index of the first unit that ends a line at or after `from`, or
    /// `count()`.
    int lineEnd(int from) const;
    /// The character dropped from a line's text.
    QChar dropped() const { return QLatin1Char(ends.dropped); }

private:
    const uchar *data;
    int width;
    bool littleEndian;
    int unitCount;
    LineEnds ends;
};

/// Decodes single lines of files in UTF-8, EUC-JP or Shift-JIS as decoding the
/// whole file decodes them. It keeps a converter for each code set from line
/// to line: making one is most of the cost of decoding a short line. One per
/// thread.
class ByteLineDecoder
{
public:
    ByteLineDecoder() = default;
    ByteLineDecoder(const ByteLineDecoder &) = delete;
    ByteLineDecoder &operator=(const ByteLineDecoder &) = delete;

    /// The line from byte `start` to `end` (its line end, or the end) of
    /// `bytes`, without the character that `ends` drops.
    QString decode(const QByteArray &bytes, int start, int end, int codeSet, LineEnds ends);

private:
    QTextCodec::ConverterState shiftJis;
    QTextCodec::ConverterState eucJp;
};

/// The same for the line from unit `start` to `end` of a file in a wide form.
QString decodedUnitLine(const QByteArray &bytes, const WideUnits &units, int start, int end, int codeSet);
