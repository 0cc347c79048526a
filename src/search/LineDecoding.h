#pragma once

#include <QByteArray>
#include <QString>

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
    quint32 at(int index) const;
    /// The index of the first line feed at or after `from`, or `count()`.
    int lineEnd(int from) const;

private:
    const uchar *data;
    int width;
    bool littleEndian;
    int unitCount;
};

/// The line from byte `start` to `end` (its line feed, or the end) of a file in
/// UTF-8, EUC-JP or Shift-JIS, decoded as decoding the whole file decodes it,
/// carriage returns dropped.
QString decodedByteLine(const QByteArray &bytes, int start, int end, int codeSet);

/// The same for the line from unit `start` to `end` of a file in a wide form.
QString decodedUnitLine(const QByteArray &bytes, const WideUnits &units, int start, int end, int codeSet);
