#include "TextFile.h"

#include "CodeSet.h"
#include "DetectionSettings.h"
#include "FileAttributes.h"

#include <QTextCodec>
#include <QVector>
#include <QtEndian>

#include <sys/stat.h>

namespace {

bool isUnicodeCodeSet(int codeSet)
{
    return codeSet >= kUtf8 && codeSet <= kUtf32Le;
}

// UTF-32 by hand: the toolkit's encoder leaves stray bytes at the end of a
// text with characters beyond the Basic Multilingual Plane (one unit written
// per such character, two reserved).
QByteArray utf32(const QString &text, bool bigEndian, bool bom)
{
    const QVector<uint> units = text.toUcs4();
    QByteArray bytes((units.size() + (bom ? 1 : 0)) * 4, Qt::Uninitialized);
    uchar *out = reinterpret_cast<uchar *>(bytes.data());
    auto put = [&](uint unit) {
        if (bigEndian)
            qToBigEndian<quint32>(unit, out);
        else
            qToLittleEndian<quint32>(unit, out);
        out += 4;
    };
    if (bom)
        put(QChar::ByteOrderMark);
    for (const uint unit : units)
        put(unit);
    return bytes;
}

// An ISO 2022-JP text must switch back to a one-byte set before it ends; the
// codec leaves that out when the text ends in a Japanese character.
void endInAscii(QByteArray &bytes)
{
    const int lastEscape = bytes.lastIndexOf('\x1B');
    if (lastEscape >= 0 && bytes.mid(lastEscape, 2) == "\x1B$")
        bytes.append("\x1B(B");
}

// Reads the regular file opened as `origin` whole, which keeps what was read
// for the replace.
bool readWhole(FileOrigin &origin, QByteArray &bytes)
{
    const FileStamp &stamp = origin.stamp();
    return origin.isOpen() && S_ISREG(stamp.mode) && stamp.size <= kMaxTextFileSize && origin.readAndKeep(bytes);
}

} // namespace

TextFile readTextFile(const QString &path, const DetectionSettings &settings)
{
    TextFile file;
    file.origin = FileOrigin::open(path);
    QByteArray bytes;
    if (!readWhole(file.origin, bytes))
        return file;
    file.attributes = fileAttributesOfMode(file.origin.stamp().mode);
    file.size = bytes.size();
    file.content = ContentDigest::of(bytes);

    // Detected from the bytes read, as every reader of a post detects it.
    file.lineBreak = CRLF;
    file.codeSet = getWholeFileCodeSet(reinterpret_cast<const uchar *>(bytes.constData()),
                                       quint32(bytes.size()), settings, file.lineBreak, file.bom);
    if (file.codeSet == kBinaryCodeSet) {
        file.status = TextFile::Binary;
        return file;
    }
    // The codec drops one leading byte-order mark of its own kind.
    file.text = codecForCodeSet(file.codeSet)->toUnicode(bytes);
    file.roundTrips = encodeText(file.text, file.codeSet, file.bom) == bytes;
    file.status = TextFile::Loaded;
    return file;
}

QByteArray encodeText(const QString &text, int codeSet, bool bom)
{
    if (codeSet == kUtf32Be || codeSet == kUtf32Le)
        return utf32(text, codeSet == kUtf32Be, bom);
    QTextCodec *codec = codecForCodeSet(codeSet);
    // The mark is written here or not at all: Unicode codecs would add one of
    // their own to the first chunk.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    QByteArray bytes;
    if (bom && isUnicodeCodeSet(codeSet)) {
        const QChar mark(QChar::ByteOrderMark);
        bytes = codec->fromUnicode(&mark, 1, &state);
    }
    bytes += codec->fromUnicode(text.constData(), text.size(), &state);
    if (codeSet == kIso2022Jp)
        endInAscii(bytes);
    return bytes;
}
