/*
 * Reads a draft line's state by the site format's rules, and turns a snapshot into state counts,
 * restore modes, and a report listing drafted then parked posts.
 */
#include "DraftSnapshot.h"

#include "FrontMatter.h"
#include "ResultText.h"

DraftState draftStateOf(const QString &draftLine, const SiteFormat &format)
{
    // The hit text is cut out of the whole result line before the format judges it.
    return format.stateOfHit(resulttext::hitTextOf(draftLine));
}

DraftStateCounts countDraftStates(const QList<DraftRecord> &snapshot, const SiteFormat &format)
{
    DraftStateCounts counts;
    for (const DraftRecord &record : snapshot) {
        switch (draftStateOf(record.draftLine, format)) {
        case DraftState::Drafted:
            ++counts.drafted;
            break;
        case DraftState::Parked:
            ++counts.parked;
            break;
        case DraftState::Undrafted:
            ++counts.undrafted;
            break;
        case DraftState::Unreadable:
            ++counts.unreadable;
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
    case DraftState::Unreadable: // left alone: a restore finds it as it was
        break;
    }
    // Undrafted and Unreadable fall out of the switch to Undraft, and so does any value outside
    // the enum.
    return Undraft;
}

QString snapshotReport(const QList<DraftRecord> &snapshot, const SiteFormat &format)
{
    QString drafted;
    QString parked;
    for (const DraftRecord &record : snapshot) {
        switch (draftStateOf(record.draftLine, format)) {
        case DraftState::Drafted:
            drafted += record.file + QLatin1Char('\n');
            break;
        case DraftState::Parked:
            parked += record.file + QLatin1Char('\n');
            break;
        case DraftState::Undrafted:
        case DraftState::Unreadable:
            break;
        }
    }
    // Each non-empty group gets a heading with the format's word for its state, then its files one
    // per line and a blank line. The closing sentence is added only when some group is present, so
    // a snapshot with neither state gives an empty string.
    QString message;
    if (!drafted.isEmpty())
        message += QStringLiteral("「%1」指定されているファイル\n").arg(format.stateWord(DraftState::Drafted)) + drafted
                   + QLatin1Char('\n');
    if (!parked.isEmpty())
        message += QStringLiteral("「%1」指定されているファイル\n").arg(format.stateWord(DraftState::Parked)) + parked
                   + QLatin1Char('\n');
    if (!message.isEmpty())
        message += QStringLiteral("を起動時のdraftとして記憶しました。");
    return message;
}
