#include "BatchRun.h"

#include "ProgressLine.h"
#include "RewriteBatch.h"
#include "TextOutput.h"

#include <QString>

int runBatchTellingEachPost(RewriteBatch &batch, TextOutput &out, TextOutput &errors)
{
    ProgressLine progress;
    while (!batch.atEnd()) {
        const RewriteOutcome outcome = batch.runNext();
        const RewriteJob &job = batch.lastJob();
        const RewriteEffect effect = effectOf(job.mode, outcome);
        const QString label = labelOf(effect);
        progress.show(QStringLiteral("書き換えています… %1 / %2").arg(batch.done()).arg(batch.total()));
        if (label.isEmpty()) {
            progress.clear();
            errors.writeLine(reasonFor(outcome) + QLatin1Char('\t') + job.path);
            errors.flush();
        } else {
            out.writeLine(label + QLatin1Char('\t') + job.path);
        }
    }
    progress.clear();
    out.writeLine(batch.tallyText());
    const RewriteTally &tally = batch.tally();
    return tally.refused + tally.failed == 0 ? 0 : 1;
}
