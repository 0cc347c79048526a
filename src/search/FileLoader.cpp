#include "FileLoader.h"

#include "DetectionSettings.h"
#include "LineDecoding.h"
#include "Platform.h"

#include <QTextCodec>

namespace {

// Files up to this size are read in one go, sample and all: one system call
// less per file on a site of small posts. Larger ones show their sample first.
constexpr qint64 kOneReadSize = qint64(1) << 20;

const uchar *bytesOf(const QByteArray &bytes)
{
    return reinterpret_cast<const uchar *>(bytes.constData());
}

// Appends up to `length` more bytes of `file` to `bytes`; false on a read error.
bool readMore(platform::ReadOnlyFile &file, QByteArray &bytes, qint64 length)
{
    const int start = bytes.size();
    bytes.resize(start + int(length));
    const qint64 got = file.read(bytes.data() + start, length);
    if (got < 0)
        return false;
    bytes.resize(start + int(got));
    return true;
}

} // namespace

ReadStatus readFileBytes(const QString &path, QByteArray &bytes, int &codeSet, int &lineBreak,
                         const DetectionSettings &detection, qint64 maxBytes)
{
    platform::ReadOnlyFile file(path);
    return readFileBytes(file, bytes, codeSet, lineBreak, detection, maxBytes);
}

ReadStatus readFileBytes(platform::ReadOnlyFile &file, QByteArray &bytes, int &codeSet, int &lineBreak,
                         const DetectionSettings &detection, qint64 maxBytes)
{
    bytes.resize(0);
    if (!file.isOpen())
        return ReadStatus::Unreadable;

    const qint64 limit = qMin(maxBytes, kMaxTextFileSize);
    const qint64 sampleLength = qBound<qint64>(0, detection.codeChkSize, qMin(file.size(), limit));
    const bool whole = file.size() <= qMin(limit, kOneReadSize);
    if (!readMore(file, bytes, whole ? file.size() : sampleLength))
        return ReadStatus::Unreadable;
    // A large file shows its sample first: a binary one is read no further.
    if (!whole && isBinarySample(bytesOf(bytes), quint32(qMin<qint64>(sampleLength, bytes.size()))))
        return ReadStatus::Binary;
    if (file.size() > limit)
        return ReadStatus::TooLarge;
    if (!whole && bytes.size() == sampleLength && !readMore(file, bytes, file.size() - sampleLength))
        return ReadStatus::Unreadable;
    lineBreak = CRLF;
    bool bom = false;
    codeSet = getWholeFileCodeSet(bytesOf(bytes), quint32(bytes.size()), detection, lineBreak, bom);
    return codeSet == kBinaryCodeSet ? ReadStatus::Binary : ReadStatus::Loaded;
}

QString decodeText(const QByteArray &bytes, int codeSet, int lineBreak)
{
    // Decode first and drop characters afterwards: dropping them from the
    // bytes would tear UTF-16 and UTF-32 text apart.
    const LineEnds ends(lineBreak);
    QString text = codecForCodeSet(codeSet)->toUnicode(bytes);
    if (text.contains(QLatin1Char(ends.dropped))) // most files have none: a quick scan first
        text.remove(QLatin1Char(ends.dropped));
    if (ends.cut != '\n')
        text.replace(QLatin1Char(ends.cut), QLatin1Char('\n'));
    return text;
}
