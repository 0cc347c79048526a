#include "FileLoader.h"

#include "AppConfig.h"
#include "CodeSet.h"
#include "Platform.h"

#include <QTextCodec>

namespace {

// The code set of a file from its first bytes, classified exactly as
// getFileCodeSet would, without opening the file a second time.
int codeSetOfSample(const QByteArray &sample)
{
    int lineBreak = CRLF;
    bool bom = false;
    return getSampleCodeSet(reinterpret_cast<const uchar *>(sample.constData()), quint32(sample.size()),
                            lineBreak, bom);
}

// Appends up to `length` more bytes of `file` to `bytes`; false on a read error.
bool readMore(platform::ReadOnlyFile &file, QByteArray &bytes, qint64 length)
{
    const int start = bytes.size();
    bytes.resize(start + int(length));
    const qint64 got = file.read(bytes.data() + start, length);
    if (got < 0)
        return false;
    bytes.truncate(start + int(got));
    return true;
}

LoadedText withStatus(LoadedText::Status status)
{
    LoadedText loaded;
    loaded.status = status;
    return loaded;
}

} // namespace

LoadedText loadText(const QString &path, qint64 maxBytes)
{
    platform::ReadOnlyFile file(path);
    if (!file.isOpen())
        return withStatus(LoadedText::Unreadable);

    // The sample decides first, so that a binary file costs only its sample
    // whatever its size; the rest is read only for a text within the limit.
    const qint64 limit = qMin(maxBytes, kMaxTextFileSize);
    const qint64 sampleLength = qBound<qint64>(0, AppConfig::instance().codeChkSize, qMin(file.size(), limit));
    QByteArray bytes;
    if (!readMore(file, bytes, sampleLength))
        return withStatus(LoadedText::Unreadable);
    LoadedText loaded;
    loaded.codeSet = codeSetOfSample(bytes);
    if (loaded.codeSet == kBinaryCodeSet)
        return withStatus(LoadedText::Binary);
    if (file.size() > limit)
        return withStatus(LoadedText::TooLarge);
    if (bytes.size() == sampleLength && !readMore(file, bytes, file.size() - sampleLength))
        return withStatus(LoadedText::Unreadable);

    // Decode first and drop carriage returns afterwards: dropping them from
    // the bytes would tear UTF-16 and UTF-32 text apart.
    loaded.text = codecForCodeSet(loaded.codeSet)->toUnicode(bytes);
    if (loaded.text.contains(QLatin1Char('\r'))) // most files have none: a quick scan first
        loaded.text.remove(QLatin1Char('\r'));
    loaded.status = LoadedText::Loaded;
    return loaded;
}
