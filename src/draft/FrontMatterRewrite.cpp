/*
 * Rewrites a post's draft line and puts the result in place, or only foresees whether that could
 * be done. Both paths go through prepareRewrite, which turns a read TextFile into new encoded
 * bytes or into an outcome that ends the work there. rewriteReadPost hands those bytes to
 * replaceNoted with the batch's backup numbers and journal, while planReadPost asks
 * foreseeNumberedReplace instead and writes nothing. The single-file rewriteFrontMatter builds a
 * fresh BackupNumbers and RewriteJournal for its one call.
 */
#include "FrontMatterRewrite.h"

#include "BackupName.h"
#include "CodeSet.h"
#include "FileReplace.h"
#include "NotedReplace.h"
#include "RewriteJournal.h"
#include "TextFile.h"

RewriteOutcome rewriteFrontMatter(const QString &path, int mode, const DetectionSettings &settings,
                                  const SiteFormat &format)
{
    // A lone post gets its own backup numbers and journal, which last only for this call.
    BackupNumbers numbers(backupPlaceFor(format));
    RewriteJournal journal;
    return rewriteFrontMatter(path, mode, settings, numbers, journal, format);
}

namespace {

// The post's draft line rewritten in memory.
struct PreparedRewrite
{
    QByteArray content;     // what the post is to hold, when `toWrite`
    RewriteOutcome outcome; // how it ends, when not `toWrite`
    bool toWrite = false;
};

// `startupLine`: a restore's fallback, with the post's line at start-up.
PreparedRewrite prepareRewrite(const TextFile &file, int mode, const SiteFormat &format,
                               const std::optional<QString> &startupLine)
{
    PreparedRewrite prepared;
    RewriteOutcome &outcome = prepared.outcome;
    // A file that did not load keeps the default outcome, Unreadable, and nothing is prepared.
    if (file.status != TextFile::Loaded)
        return prepared;
    if (!file.roundTrips) {
        outcome.result = RewriteOutcome::Refused;
        return prepared;
    }
    const QString lineBreak = QString::fromLatin1(lineBreakText(file.lineBreak));
    // With a start-up line, the format's restore is asked in place of its plain rewrite.
    const QString rewritten = startupLine ? format.restore(file.text, lineBreak, mode, *startupLine)
                                          : format.rewrite(file.text, lineBreak, mode);
    // A null result is how the format says it could not rewrite this front matter.
    if (rewritten.isNull()) {
        outcome.result = RewriteOutcome::FrontMatterUnreadable;
        return prepared;
    }
    // Apart from the draft line, a rewrite can only add one line break at the
    // end: a post whose draft line stays is not written for that alone.
    if (rewritten == file.text || rewritten == file.text + lineBreak) {
        outcome.result = RewriteOutcome::Unchanged;
        return prepared;
    }
    // The text is encoded back in the file's own code set and byte-order mark, which the
    // roundTrips check above showed to give its bytes back unchanged.
    prepared.content = encodeText(rewritten, file.codeSet, file.bom);
    prepared.toWrite = true;
    return prepared;
}

} // namespace

RewriteOutcome rewriteFrontMatter(const QString &path, int mode, const DetectionSettings &settings,
                                  BackupNumbers &numbers, RewriteJournal &journal, const SiteFormat &format)
{
    return rewriteReadPost(readTextFile(path, settings), mode, numbers, journal, format, std::nullopt);
}

RewriteOutcome rewriteReadPost(const TextFile &file, int mode, BackupNumbers &numbers, RewriteJournal &journal,
                               const SiteFormat &format, const std::optional<QString> &startupLine)
{
    PreparedRewrite prepared = prepareRewrite(file, mode, format, startupLine);
    RewriteOutcome &outcome = prepared.outcome;
    if (!prepared.toWrite)
        return outcome;
    replaceNoted(file, prepared.content, numbers, journal, outcome);
    return outcome;
}

RewriteOutcome planFrontMatterRewrite(const QString &path, int mode, const DetectionSettings &settings,
                                      BackupPlace place, const SiteFormat &format)
{
    return planReadPost(readTextFile(path, settings), mode, place, format, std::nullopt);
}

RewriteOutcome planReadPost(const TextFile &file, int mode, BackupPlace place, const SiteFormat &format,
                            const std::optional<QString> &startupLine)
{
    const PreparedRewrite prepared = prepareRewrite(file, mode, format, startupLine);
    // A post that would be written reports what the foreseen replace finds; any other post gets
    // the same early outcome a real rewrite would return.
    return prepared.toWrite ? plannedReplaceOf(file, place) : prepared.outcome;
}

RewriteOutcome plannedReplaceOf(const TextFile &file, BackupPlace place)
{
    RewriteOutcome outcome;
    const ReplaceOutcome foreseen = foreseeNumberedReplace(file.origin, place);
    outcome.backupPath = foreseen.backupPath;
    // Only the result and backup path are set, so startupBytes stays NotSought.
    outcome.result = rewriteResultOf(foreseen.result);
    return outcome;
}
