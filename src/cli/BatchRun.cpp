#include "BatchRun.h"

#include "Diagnostics.h"
#include "ProgressLine.h"
#include "RewriteBatch.h"
#include "StopSignals.h"
#include "TextOutput.h"

#include <QString>

int runBatchTellingEachPost(RewriteBatch &batch, TextOutput &out, Diagnostics &diagnostics)
{
    ProgressLine progress(!diagnostics.quiet(), ProgressLine::Meanwhile::Lines);
    while (!batch.atEnd() && StopSignals::received() == 0) {
        const RewriteOutcome outcome = batch.runNext();
        const RewriteJob &job = batch.lastJob();
        const RewriteEffect effect = effectOf(job.mode, outcome);
        const QString label = labelOf(effect, batch.format());
        progress.show(QStringLiteral("書き換えています… %1 / %2").arg(batch.done()).arg(batch.total()));
        // Quiet, as grep -q: the status and the posts left alone tell enough.
        if (!label.isEmpty() && !diagnostics.quiet())
            out.writeLine(label + QLatin1Char('\t') + job.path);
        // Each post's line leaves before the next post is touched: when
        // standard output fails (a full disk, a reader gone), the batch stops
        // there, and no further post is rewritten without its line.
        const bool told = out.flush();
        // A post left alone, or restored its draft line only, is named with why.
        const QString reason = reasonFor(outcome);
        if (!reason.isEmpty()) {
            progress.clear();
            diagnostics.line(reason + QLatin1Char('\t') + job.path);
        }
        if (!told)
            break;
    }
    progress.clear();
    if (out.failure() != 0)
        diagnostics.outputFailed(out.failure());
    const bool stopped = !batch.atEnd();
    if (stopped)
        diagnostics.error(QStringLiteral("%1 件のうち %2 件で止めました").arg(batch.total()).arg(batch.done()));
    diagnostics.note(batch.tallyText());
    if (StopSignals::received() != 0)
        return StopSignals::exitStatus();
    if (out.failure() != 0)
        return 2;
    const RewriteTally &tally = batch.tally();
    return tally.refused + tally.failed + tally.unreadable + tally.lineOnly == 0 ? 0 : 1;
}
