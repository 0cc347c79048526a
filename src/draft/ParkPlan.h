#pragma once

#include <QString>
#include <QStringList>

class RewriteBatch;

/// What a park will do, in the words of the box that asks before it runs.
struct ParkPlan
{
    QString text;    // the counts by outcome and reason, and what the selection list's lines do
    QString details; // every post by what will become of it, and the lines that keep nothing
    // Cancel is the answer a key press gives: every draft line would go, or a
    // line meant to keep a post names none, so that the post would be parked.
    bool cancelFirst = false;
};

/// The plan of a park from `plan`, the park's batch run to its end without
/// writing (RewriteBatch::Writing::Nothing). `keepsNone` when the selection
/// list names no post, so that every draft line goes; `notListed`, its lines
/// that name no post the search listed; `withoutHits`, its lines that name a
/// post the search listed without a hit line, which the park leaves alone;
/// `pages`, the pages that are no posts, which the park leaves as they are.
ParkPlan parkPlanOf(const RewriteBatch &plan, bool keepsNone, const QStringList &notListed,
                    const QStringList &withoutHits, const QStringList &pages = QStringList());
