#pragma once

#include "DraftRecord.h"
#include "SiteFormat.h"

#include <QList>
#include <QString>

/// The state of a post from its `draftLine` (a hit line, or empty) by the
/// rules of `format`.
DraftState draftStateOf(const QString &draftLine, const SiteFormat &format = SiteFormat());

/// How many posts of a snapshot are in each draft state.
struct DraftStateCounts
{
    int drafted = 0;
    int parked = 0;
    int undrafted = 0;
    int unreadable = 0; // left alone by every park and restore
};

DraftStateCounts countDraftStates(const QList<DraftRecord> &snapshot, const SiteFormat &format = SiteFormat());

/// The rewrite (RewriteMode) that gives a post back the draft state `state`.
int restoreModeOf(DraftState state);

/// The message that tells the user which drafted and parked posts were
/// remembered as their start-up state, in the order of `snapshot`, named in
/// the words of `format`; empty when there are none.
QString snapshotReport(const QList<DraftRecord> &snapshot, const SiteFormat &format = SiteFormat());
