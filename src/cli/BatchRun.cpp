#include "BatchRun.h"

#include "Diagnostics.h"
#include "ProgressLine.h"
#include "RewriteBatch.h"
#include "TextOutput.h"

#include <QString>

int runBatchTellingEachPost(RewriteBatch &batch, TextOutput &out, Diagnostics &diagnostics)
{
    ProgressLine progress(!diagnostics.quiet(), ProgressLine::Meanwhile::Lines);
    while (!batch.atEnd()) {
        const RewriteOutcome outcome = batch.runNext();
        const RewriteJob &job = batch.lastJob();
        const RewriteEffect effect = effectOf(job.mode, outcome);
        const QString label = labelOf(effect, batch.format());
        progress.show(QStringLiteral("書き換えています… %1 / %2").arg(batch.done()).arg(batch.total()));
        if (!label.isEmpty())
            out.writeLine(label + QLatin1Char('\t') + job.path);
        // A post left alone, or restored its draft line only, is named with why.
        const QString reason = reasonFor(outcome);
        if (!reason.isEmpty()) {
            progress.clear();
            out.flush(); // the posts before it first, for a reader of both streams
            diagnostics.line(reason + QLatin1Char('\t') + job.path);
        }
    }
    progress.clear();
    out.flush();
    diagnostics.note(batch.tallyText());
    const RewriteTally &tally = batch.tally();
    return tally.refused + tally.failed + tally.lineOnly == 0 ? 0 : 1;
}
