#include "DraftSnapshot.h"

DraftState draftStateOf(const QString &draftLine)
{
    // The result line's first character is never part of a hit's text.
    if (draftLine.indexOf(QLatin1String("draft:park"), 1) >= 0)
        return DraftState::Parked;
    if (draftLine.indexOf(QLatin1String("draft:"), 1) >= 0)
        return DraftState::Drafted;
    return DraftState::Undrafted;
}

bool hasDraftLine(const QList<DraftRecord> &snapshot)
{
    for (const DraftRecord &record : snapshot) {
        if (!record.draftLine.isEmpty())
            return true;
    }
    return false;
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
