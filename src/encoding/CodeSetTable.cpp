#include "CodeSet.h"

#include <QByteArray>
#include <QTextCodec>

#include <array>

namespace {

constexpr int kCodeSetCount = kUtf32Le + 1;

// The names files are read and written with, indexed by code set.
constexpr std::array<const char *, kCodeSetCount> kCodeSetNames = {
    "Default", "Shift-JIS", "EUC-JP", "ISO 2022-JP", "UTF-8",
    "UTF-16BE", "UTF-16LE", "UTF-32BE", "UTF-32LE",
};

bool isTableCodec(int codeSet)
{
    return codeSet > kDefaultCodeSet && codeSet < kCodeSetCount;
}

// Codecs live as long as the process, so they are looked up once; slot 0 stays
// empty because the locale's codec can be changed at run time.
std::array<QTextCodec *, kCodeSetCount> lookUpCodecs()
{
    std::array<QTextCodec *, kCodeSetCount> codecs{};
    for (int codeSet = kDefaultCodeSet + 1; codeSet < kCodeSetCount; ++codeSet)
        codecs[codeSet] = QTextCodec::codecForName(kCodeSetNames[codeSet]);
    return codecs;
}

} // namespace

const char *codeSetName(int codeSet)
{
    return kCodeSetNames[isTableCodec(codeSet) ? codeSet : kDefaultCodeSet];
}

QTextCodec *codecForCodeSet(int codeSet)
{
    static const std::array<QTextCodec *, kCodeSetCount> codecs = lookUpCodecs();
    QTextCodec *codec = isTableCodec(codeSet) ? codecs[codeSet] : nullptr;
    return codec ? codec : QTextCodec::codecForLocale();
}

QByteArray lineBreakText(int lineBreak)
{
    switch (lineBreak) {
    case CR:
        return QByteArrayLiteral("\r");
    case LF:
        return QByteArrayLiteral("\n");
    default:
        return QByteArrayLiteral("\r\n");
    }
}
