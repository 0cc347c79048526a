#include "DraftSnapshot.h"

#include "FrontMatter.h"
#include "ResultText.h"

DraftState draftStateOf(const QString &draftLine)
{
    const QStringView text = resulttext::hitTextOf(draftLine);
    if (text.contains(QLatin1String("draft:park")))
        return DraftState::Parked;
    if (text.contains(QLatin1String("draft:")))
        return DraftState::Drafted;
    return DraftState::Undrafted;
}

DraftStateCounts countDraftStates(const QList<DraftRecord> &snapshot)
{
    DraftStateCounts counts;
    for (const DraftRecord &record : snapshot) {
        switch (draftStateOf(record.draftLine)) {
        case DraftState::Drafted:
            ++counts.drafted;
            break;
        case DraftState::Parked:
            ++counts.parked;
            break;
        case DraftState::Undrafted:
            ++counts.undrafted;
            break;
        }
    }
    return counts;
}

int restoreModeOf(DraftState state)
{
    switch (state) {
    case DraftState::Parked:
        return RestorePark;
    case DraftState::Drafted:
        return RestoreDraft;
    case DraftState::Undrafted:
        break;
    }
    return Undraft;
}

QString snapshotReport(const QList<DraftRecord> &snapshot)
{
    QString drafted;
    QString parked;
    for (const DraftRecord &record : snapshot) {
        switch (draftStateOf(record.draftLine)) {
        case DraftState::Drafted:
            drafted += record.file + QLatin1Char('\n');
            break;
        case DraftState::Parked:
            parked += record.file + QLatin1Char('\n');
            break;
        case DraftState::Undrafted:
            break;
        }
    }
    QString message;
    if (!drafted.isEmpty())
        message += QStringLiteral("「draft:」指定されているファイル\n") + drafted + QLatin1Char('\n');
    if (!parked.isEmpty())
        message += QStringLiteral("「draft:park」指定されているファイル\n") + parked + QLatin1Char('\n');
    if (!message.isEmpty())
        message += QStringLiteral("を起動時のdraftとして記憶しました。");
    return message;
}
