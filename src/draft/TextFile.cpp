#include "TextFile.h"

#include "AppConfig.h"
#include "CodeSet.h"
#include "FileAttributes.h"

#include <QFile>
#include <QTextCodec>

namespace {

bool isUnicodeCodeSet(int codeSet)
{
    return codeSet >= kUtf8 && codeSet <= kUtf32Le;
}

// An ISO 2022-JP text must switch back to a one-byte set before it ends; the
// codec leaves that out when the text ends in a Japanese character.
void endInAscii(QByteArray &bytes)
{
    const int lastEscape = bytes.lastIndexOf('\x1B');
    if (lastEscape >= 0 && bytes.mid(lastEscape, 2) == "\x1B$")
        bytes.append("\x1B(B");
}

bool readWhole(QFile &file, QByteArray &bytes)
{
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size > kMaxTextFileSize)
        return false;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError && bytes.size() == size;
}

} // namespace

TextFile readTextFile(const QString &path)
{
    TextFile file;
    QFile in(path);
    QByteArray bytes;
    if (!readWhole(in, bytes))
        return file;
    file.attributes = readFileAttributes(path);

    // Classified from the same first bytes getFileCodeSet samples, without
    // opening the file a second time.
    const int sampleLength = qBound(0, AppConfig::instance().codeChkSize, bytes.size());
    file.lineBreak = CRLF;
    file.codeSet = getSampleCodeSet(reinterpret_cast<const uchar *>(bytes.constData()),
                                    quint32(sampleLength), file.lineBreak, file.bom);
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
