#include "CodeSet.h"

#include "DetectionSettings.h"
#include "GuessConfirmation.h"
#include "SampleClassifier.h"

#include <QByteArray>
#include <QFile>

#include <cstring>

namespace {

// A sample holding four zero bytes in a row is taken for a binary file. Text
// rarely holds a zero byte at all, so the run is looked for from the first on.
bool hasZeroRun(const uchar *bytes, qint64 length)
{
    const uchar *end = bytes + length;
    const uchar *zero = static_cast<const uchar *>(std::memchr(bytes, 0, size_t(length)));
    int run = 0;
    for (const uchar *at = zero ? zero : end; at < end; ++at) {
        run = *at == 0 ? run + 1 : 0;
        if (run == 4)
            return true;
    }
    return false;
}

// UTF-32 text holds three zero bytes in every ASCII character and a fourth
// wherever the next character's low (LE) or high (BE) byte is zero, as in a
// line feed followed by U+3000; a file that announces UTF-32 is never binary.
bool startsWithUtf32Mark(const uchar *bytes, qint64 length)
{
    if (length < 4)
        return false;
    const bool littleEndian = bytes[0] == 0xFF && bytes[1] == 0xFE && bytes[2] == 0 && bytes[3] == 0;
    const bool bigEndian = bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0xFE && bytes[3] == 0xFF;
    return littleEndian || bigEndian;
}

int fallbackCodeSet(const DetectionSettings &settings, int &lineBreak, bool &bom)
{
    lineBreak = settings.newfileLb;
    bom = settings.newfileBom;
    return settings.newfileCodeset;
}

bool isNarrowCodeSet(int codeSet)
{
    return codeSet == kShiftJis || codeSet == kEucJp || codeSet == kIso2022Jp || codeSet == kUtf8;
}

} // namespace

int getFileCodeSet(const QString &path, const DetectionSettings &settings, int &lineBreak, bool &bom)
{
    QFile file(path);
    // Unbuffered: the bytes read are the only buffer the detection needs.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return fallbackCodeSet(settings, lineBreak, bom);

    QByteArray bytes(int(qBound<qint64>(0, file.size(), kMaxTextFileSize)), Qt::Uninitialized);
    const qint64 length = file.read(bytes.data(), bytes.size());
    file.close();
    if (length < 0)
        return fallbackCodeSet(settings, lineBreak, bom);

    return getWholeFileCodeSet(reinterpret_cast<const uchar *>(bytes.constData()), quint32(length), settings,
                               lineBreak, bom);
}

int getWholeFileCodeSet(const uchar *bytes, quint32 length, const DetectionSettings &settings, int &lineBreak,
                        bool &bom)
{
    const quint32 sampleLength = qMin(length, quint32(qMax(settings.codeChkSize, 0)));
    if (isBinarySample(bytes, sampleLength))
        return kBinaryCodeSet;
    NarrowTraits traits;
    const int guess = classifySample(bytes, sampleLength, settings, lineBreak, bom, &traits);
    // A mark decides alone, and so do the zero bytes that make a sample wide;
    // a sample too short to classify is not looked at further either.
    if (sampleLength <= kUnclassifiedLength || bom || !isNarrowCodeSet(guess))
        return guess;
    return confirmNarrowGuess(guess, traits, bytes, length, sampleLength, lineBreak, settings);
}

bool isBinarySample(const uchar *bytes, quint32 length)
{
    return !startsWithUtf32Mark(bytes, length) && hasZeroRun(bytes, length);
}
