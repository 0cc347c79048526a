#pragma once

#include "DraftRecord.h"

#include <QList>
#include <QString>

/// The draft state a search found a post in.
enum class DraftState { Undrafted, Drafted, Parked };

/// The state of a post from its `draftLine` (a hit line, or empty): parked
/// when the hit's text holds "draft:park", drafted when it holds "draft:",
/// undrafted otherwise.
DraftState draftStateOf(const QString &draftLine);

/// How many posts of a snapshot are in each draft state.
struct DraftStateCounts
{
    int drafted = 0;
    int parked = 0;
    int undrafted = 0;
};

DraftStateCounts countDraftStates(const QList<DraftRecord> &snapshot);

/// The rewrite (RewriteMode) that gives a post back the draft state `state`.
int restoreModeOf(DraftState state);

/// The message that tells the user which drafted and parked posts were
/// remembered as their start-up state, in the order of `snapshot`; empty when
/// there are none.
QString snapshotReport(const QList<DraftRecord> &snapshot);
