#include "PostJson.h"

#include "CodeSet.h"
#include "DraftSnapshot.h"
#include "ResultText.h"
#include "TextFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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

QByteArray postJsonLine(const QStringList &lines, DraftState hitState, const DetectionSettings &settings,
                        const SiteFormat &format)
{
    const QString path = resulttext::pathOfFileLine(lines.value(0));
    QJsonArray hits;
    for (int i = 1; i < lines.size(); ++i) {
        const resulttext::Hit hit = resulttext::parseHitLine(lines.at(i));
        hits.append(QJsonObject{{QStringLiteral("line"), hit.line},
                                {QStringLiteral("column"), hit.column},
                                {QStringLiteral("text"), hit.text.toString()}});
    }
    int lineBreak = CRLF;
    bool bom = false;
    const int codeSet = getFileCodeSet(path, settings, lineBreak, bom);
    DraftState draft = hitState;
    if (format.readsFrontMatter()) {
        const TextFile post = readTextFile(path, settings);
        if (post.status == TextFile::Loaded)
            draft = format.stateOfPost(post.text);
    }
    const QJsonObject post{{QStringLiteral("path"), path},
                           {QStringLiteral("encoding"), QLatin1String(codeSetName(codeSet))},
                           {QStringLiteral("lineBreak"), lineBreakName(lineBreak)},
                           {QStringLiteral("bom"), bom},
                           {QStringLiteral("draft"), draftName(draft)},
                           {QStringLiteral("hits"), hits}};
    return QJsonDocument(post).toJson(QJsonDocument::Compact) + '\n';
}
