#pragma once

#include <QByteArray>
#include <QString>
#include <QTextCodec>
#include <QtEndian>

/// The code units of a file in UTF-16 or UTF-32, in the file's byte order; an
/// incomplete unit at the end, which the decoder drops, is left out. A unit
/// that is a line feed is always one: no other character holds it.
class WideUnits
{
public:
    /// `codeSet` must be one of the wide forms (see `isWide`).
    WideUnits(const QByteArray &bytes, int codeSet);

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
    /// The index of the first line feed at or after `from`, or `count()`.
    int lineEnd(int from) const;

private:
    const uchar *data;
    int width;
    bool littleEndian;
    int unitCount;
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

    /// The line from byte `start` to `end` (its line feed, or the end) of
    /// `bytes`, carriage returns dropped.
    QString decode(const QByteArray &bytes, int start, int end, int codeSet);

private:
    QTextCodec::ConverterState shiftJis;
    QTextCodec::ConverterState eucJp;
};

/// The same for the line from unit `start` to `end` of a file in a wide form.
QString decodedUnitLine(const QByteArray &bytes, const WideUnits &units, int start, int end, int codeSet);
