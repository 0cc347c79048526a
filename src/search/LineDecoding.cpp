#include "LineDecoding.h"

#include "CodeSet.h"

#include <QTextCodec>

#include <array>
#include <cstring>

namespace {

// How the codec of a code set decodes each byte below 0x80 on its own, when
// each gives one character. Not every codec maps them to themselves (the
// Shift-JIS one swaps control characters), so they are asked once; a line of
// such bytes is then decoded by looking them up instead of by a decoder made
// for every hit line.
struct AsciiDecoding
{
    bool oneToOne = false;
    std::array<QChar, 0x80> characters{};
};

AsciiDecoding asciiDecodingOf(int codeSet)
{
    AsciiDecoding decoding;
    const QTextCodec *codec = codecForCodeSet(codeSet);
    for (int byte = 0; byte < 0x80; ++byte) {
        const char single = char(byte);
        const QString text = codec->toUnicode(&single, 1);
        if (text.size() != 1)
            return AsciiDecoding();
        decoding.characters[size_t(byte)] = text.front();
    }
    decoding.oneToOne = true;
    return decoding;
}

// UTF-8 is ASCII itself below 0x80; the others are asked on their first line,
// so that a search of UTF-8 posts never loads their codecs.
AsciiDecoding asciiItself()
{
    AsciiDecoding decoding;
    for (int byte = 0; byte < 0x80; ++byte)
        decoding.characters[size_t(byte)] = QLatin1Char(char(byte));
    decoding.oneToOne = true;
    return decoding;
}

const AsciiDecoding &asciiDecodingFor(int codeSet)
{
    switch (codeSet) {
    case kShiftJis: {
        static const AsciiDecoding shiftJis = asciiDecodingOf(kShiftJis);
        return shiftJis;
    }
    case kEucJp: {
        static const AsciiDecoding eucJp = asciiDecodingOf(kEucJp);
        return eucJp;
    }
    case kUtf8: {
        static const AsciiDecoding utf8 = asciiItself();
        return utf8;
    }
    default: {
        static const AsciiDecoding none;
        return none;
    }
    }
}

bool isAscii(const char *bytes, int length)
{
    uchar all = 0;
    for (int i = 0; i < length; ++i)
        all |= uchar(bytes[i]);
    return all < 0x80;
}

} // namespace

LineEnds::LineEnds(int lineBreak)
    : cut(lineBreak == CR ? '\r' : '\n')
    , dropped(lineBreak == CR ? '\n' : '\r')
{
}

WideUnits::WideUnits(const QByteArray &bytes, int codeSet, LineEnds ends)
    : data(reinterpret_cast<const uchar *>(bytes.constData()))
    , width(codeSet == kUtf32Be || codeSet == kUtf32Le ? 4 : 2)
    , littleEndian(codeSet == kUtf16Le || codeSet == kUtf32Le)
    , unitCount(bytes.size() / width)
    , ends(ends)
{
}

bool WideUnits::isWide(int codeSet)
{
    return codeSet == kUtf16Be || codeSet == kUtf16Le || codeSet == kUtf32Be || codeSet == kUtf32Le;
}

int WideUnits::lineEnd(int from) const
{
    // A line feed unit holds the byte 0x0A, a carriage return unit 0x0D, each
    // rare in other units: the byte is looked for, then the unit it is in.
    const uchar *end = data + qint64(unitCount) * width;
    const uchar *next = data + qint64(from) * width;
    while (next < end) {
        const auto *found = static_cast<const uchar *>(std::memchr(next, ends.cut, size_t(end - next)));
        if (!found)
            break;
        const int index = int((found - data) / width);
        if (at(index) == quint32(uchar(ends.cut)))
            return index;
        next = data + qint64(index + 1) * width;
    }
    return unitCount;
}

QString ByteLineDecoder::decode(const QByteArray &bytes, int start, int end, int codeSet, LineEnds ends)
{
    const QChar dropped = QLatin1Char(ends.dropped);
    const char *data = bytes.constData();
    const AsciiDecoding &ascii = asciiDecodingFor(codeSet);
    QString line;
    if (ascii.oneToOne && isAscii(data + start, end - start)) {
        line.resize(end - start);
        QChar *out = line.data();
        for (int i = start; i < end; ++i) {
            const QChar ch = ascii.characters[uchar(data[i])];
            if (ch != dropped)
                *out++ = ch;
        }
        line.truncate(int(out - line.constData()));
        return line;
    }
    if (codeSet == kUtf8) {
        // A later line is decoded with the line end before it, dropped
        // afterwards: the decoder takes a byte-order mark at the start of its
        // input for the file's own and drops it.
        const int from = start > 0 ? start - 1 : 0;
        line = QString::fromUtf8(data + from, end - from);
        if (from < start)
            line.remove(0, 1);
    } else {
        // Decoded with its line end, dropped afterwards: a character cut off
        // by the end of the input is dropped silently, but one cut off by the
        // line end gives a replacement character. The kept converter ends
        // every line after its line end, with nothing held back for the next
        // one; the last line, which may end in the middle of a character, gets
        // a converter of its own that goes with it.
        const bool withEnd = end < bytes.size();
        QTextCodec::ConverterState *kept = codeSet == kShiftJis ? &shiftJis : codeSet == kEucJp ? &eucJp : nullptr;
        line = codecForCodeSet(codeSet)->toUnicode(data + start, end - start + (withEnd ? 1 : 0),
                                                   withEnd ? kept : nullptr);
        if (withEnd)
            line.chop(1);
    }
    line.remove(dropped);
    return line;
}

QString decodedUnitLine(const QByteArray &bytes, const WideUnits &units, int start, int end, int codeSet)
{
    // As in UTF-8, a later line is decoded with the line end before it, so
    // that a mark at its start stays. The last line takes an incomplete unit
    // after it along, which the decoder drops as it does at the end of the file.
    const int width = units.unitWidth();
    const int from = start > 0 ? start - 1 : 0;
    const int endByte = end < units.count() ? end * width : bytes.size();
    QString line = codecForCodeSet(codeSet)->toUnicode(bytes.constData() + from * width, endByte - from * width);
    if (from < start)
        line.remove(0, 1);
    line.remove(units.dropped());
    return line;
}
