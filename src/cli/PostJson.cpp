#include "PostJson.h"

#include "CodeSet.h"
#include "DraftSnapshot.h"
#include "ResultText.h"
#include "SiteFormat.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextCodec>

#include <algorithm>

namespace {

QString lineBreakName(int lineBreak)
{
    switch (lineBreak) {
    case CR:
        return QStringLiteral("CR");
    case LF:
        return QStringLiteral("LF");
    default:
        return QStringLiteral("CRLF");
    }
}

// The encoding's name in the IANA registry of character sets, which iconv,
// browsers and most libraries read.
QString ianaName(int codeSet)
{
    switch (codeSet) {
    case kShiftJis:
        return QStringLiteral("Shift_JIS");
    case kEucJp:
        return QStringLiteral("EUC-JP");
    case kIso2022Jp:
        return QStringLiteral("ISO-2022-JP");
    case kUtf8:
        return QStringLiteral("UTF-8");
    case kUtf16Be:
        return QStringLiteral("UTF-16BE");
    case kUtf16Le:
        return QStringLiteral("UTF-16LE");
    case kUtf32Be:
        return QStringLiteral("UTF-32BE");
    case kUtf32Le:
        return QStringLiteral("UTF-32LE");
    default:
        return QString::fromLatin1(codecForCodeSet(codeSet)->name());
    }
}

// True when `bytes` read in `codeSet` are plain ASCII: no byte above 127 and,
// for the encodings that are ASCII below it, no escape that would switch
// ISO-2022-JP into another set. The detector still picks one of its
// encodings for such a post (the one a rewrite keeps); a reader of the JSON
// learns that any of them reads it.
bool isPlainAscii(const QByteArray &bytes, int codeSet)
{
    switch (codeSet) {
    case kShiftJis:
    case kEucJp:
    case kIso2022Jp:
    case kUtf8:
        break;
    default:
        return false; // wide, or the locale's
    }
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char byte) { return byte != '\x1b' && uchar(byte) < 0x80; });
}

QString draftName(DraftState state)
{
    switch (state) {
    case DraftState::Drafted:
        return QStringLiteral("drafted");
    case DraftState::Parked:
        return QStringLiteral("parked");
    case DraftState::Unreadable:
        return QStringLiteral("unreadable");
    case DraftState::Undrafted:
        break;
    }
    return QStringLiteral("undrafted");
}

} // namespace

QByteArray postJsonLine(const QStringList &lines, DraftState hitState, const SiteFormat &format,
                        const DetectionSettings &settings)
{
    const QString path = resulttext::pathOfFileLine(lines.value(0));
    QJsonArray hits;
    for (int i = 1; i < lines.size(); ++i) {
        const resulttext::Hit hit = resulttext::parseHitLine(lines.at(i));
        hits.append(QJsonObject{{QStringLiteral("line"), hit.line},
                                {QStringLiteral("column"), hit.column},
                                {QStringLiteral("text"), hit.text.toString()}});
    }
    // Read here, once, for the detection, the look at its bytes and the
    // front matter.
    QFile file(path);
    QByteArray bytes;
    const bool opened = file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    if (opened) {
        bytes.resize(int(qBound<qint64>(0, file.size(), kMaxTextFileSize)));
        bytes.resize(int(qMax<qint64>(0, file.read(bytes.data(), bytes.size()))));
    }
    int lineBreak = CRLF;
    bool bom = false;
    const int codeSet = getWholeFileCodeSet(reinterpret_cast<const uchar *>(bytes.constData()), quint32(bytes.size()),
                                            settings, lineBreak, bom);
    DraftState draft = hitState;
    // Decoded as every reader of a post decodes it (readTextFile).
    if (format.readsFrontMatter() && opened && codeSet != kBinaryCodeSet)
        draft = format.stateOfPost(codecForCodeSet(codeSet)->toUnicode(bytes));
    const QJsonObject post{{QStringLiteral("path"), path},
                           {QStringLiteral("format"), format.name()},
                           {QStringLiteral("encoding"),
                            isPlainAscii(bytes, codeSet) ? QStringLiteral("US-ASCII") : ianaName(codeSet)},
                           {QStringLiteral("lineBreak"), lineBreakName(lineBreak)},
                           {QStringLiteral("bom"), bom},
                           {QStringLiteral("draft"), draftName(draft)},
                           {QStringLiteral("hits"), hits}};
    return QJsonDocument(post).toJson(QJsonDocument::Compact) + '\n';
}
