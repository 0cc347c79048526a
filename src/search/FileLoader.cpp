#include "FileLoader.h"

#include "AppConfig.h"
#include "CodeSet.h"
#include "Platform.h"

#include <QTextCodec>

#include <cstring>

namespace {

// The detection's binary test: four zero bytes in a row within the sample.
// Text rarely holds a zero byte at all, so the run is looked for only from the
// first zero on.
bool hasZeroRun(const char *bytes, int length)
{
    const char *end = bytes + length;
    const char *zero = static_cast<const char *>(std::memchr(bytes, 0, size_t(length)));
    int run = 0;
    for (const char *at = zero ? zero : end; at < end; ++at) {
        run = *at == 0 ? run + 1 : 0;
        if (run == 4)
            return true;
    }
    return false;
}

// The code set of a file read whole, classified from its first bytes exactly
// as getFileCodeSet would, without opening the file a second time.
int codeSetOf(const QByteArray &bytes)
{
    const int sampleLength = qBound(0, AppConfig::instance().codeChkSize, bytes.size());
    if (hasZeroRun(bytes.constData(), sampleLength))
        return kBinaryCodeSet;
    int lineBreak = CRLF;
    bool bom = false;
    return getBufferCodeSet(reinterpret_cast<const uchar *>(bytes.constData()), quint32(sampleLength),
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
