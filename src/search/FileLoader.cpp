#include "FileLoader.h"

#include "AppConfig.h"
#include "CodeSet.h"
#include "Platform.h"

#include <QTextCodec>

namespace {

// The code set of a file read whole, classified from its first bytes exactly
// as getFileCodeSet would, without opening the file a second time.
int codeSetOf(const QByteArray &bytes)
{
    const int sampleLength = qBound(0, AppConfig::instance().codeChkSize, bytes.size());
    int lineBreak = CRLF;
    bool bom = false;
    return getSampleCodeSet(reinterpret_cast<const uchar *>(bytes.constData()), quint32(sampleLength),
                            lineBreak, bom);
}

} // namespace

LoadedText loadText(const QString &path)
{
    LoadedText loaded;
    QByteArray bytes;
    if (!platform::readWholeFile(path, bytes)) {
        loaded.status = LoadedText::Unreadable;
        return loaded;
    }
    loaded.codeSet = codeSetOf(bytes);
    if (loaded.codeSet == kBinaryCodeSet) {
        loaded.status = LoadedText::Binary;
        return loaded;
    }
    // Decode first and drop carriage returns afterwards: dropping them from
    // the bytes would tear UTF-16 and UTF-32 text apart.
    loaded.text = codecForCodeSet(loaded.codeSet)->toUnicode(bytes);
    if (loaded.text.contains(QLatin1Char('\r'))) // most files have none: a quick scan first
        loaded.text.remove(QLatin1Char('\r'));
    loaded.status = LoadedText::Loaded;
    return loaded;
}
