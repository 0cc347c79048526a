#include "FrontMatterRewrite.h"

#include "BackupName.h"
#include "CodeSet.h"
#include "FileReplace.h"
#include "FrontMatter.h"
#include "NotedReplace.h"
#include "RewriteJournal.h"
#include "TextFile.h"

RewriteOutcome rewriteFrontMatter(const QString &path, int mode, const DetectionSettings &settings)
{
    BackupNumbers numbers;
    RewriteJournal journal;
    return rewriteFrontMatter(path, mode, settings, numbers, journal);
}

namespace {

// The post's draft line rewritten in memory.
struct PreparedRewrite
{
    QByteArray content;     // what the post is to hold, when `toWrite`
    RewriteOutcome outcome; // how it ends, when not `toWrite`
    bool toWrite = false;
};

PreparedRewrite prepareRewrite(const TextFile &file, int mode)
{
    PreparedRewrite prepared;
    RewriteOutcome &outcome = prepared.outcome;
    if (file.status != TextFile::Loaded)
        return prepared;
    if (!file.roundTrips) {
        outcome.result = RewriteOutcome::Refused;
        return prepared;
    }
    const QString lineBreak = QString::fromLatin1(lineBreakText(file.lineBreak));
    const QString rewritten = rewriteDraftLine(file.text, lineBreak, mode);
    if (rewritten == file.text) {
        outcome.result = RewriteOutcome::Unchanged;
        return prepared;
    }
    // Apart from the draft line, a rewrite can only add one line break at the end.
    outcome.draftLineChanged = rewritten != file.text + lineBreak;
    prepared.content = encodeText(rewritten, file.codeSet, file.bom);
    prepared.toWrite = true;
    return prepared;
}

} // namespace

RewriteOutcome rewriteFrontMatter(const QString &path, int mode, const DetectionSettings &settings,
                                  BackupNumbers &numbers, RewriteJournal &journal)
{
    return rewriteReadPost(readTextFile(path, settings), mode, numbers, journal);
}

RewriteOutcome rewriteReadPost(const TextFile &file, int mode, BackupNumbers &numbers, RewriteJournal &journal)
{
    PreparedRewrite prepared = prepareRewrite(file, mode);
    RewriteOutcome &outcome = prepared.outcome;
    if (!prepared.toWrite)
        return outcome;
    const ReplaceOutcome replaced = replaceNoted(file, prepared.content, numbers, journal);
    outcome.backupPath = replaced.backupPath;
    outcome.result = rewriteResultOf(replaced.result);
    return outcome;
}

RewriteOutcome planFrontMatterRewrite(const QString &path, int mode, const DetectionSettings &settings)
{
    return planReadPost(readTextFile(path, settings), mode);
}

RewriteOutcome planReadPost(const TextFile &file, int mode)
{
    PreparedRewrite prepared = prepareRewrite(file, mode);
    RewriteOutcome &outcome = prepared.outcome;
    if (prepared.toWrite)
        outcome.result = plannedReplaceOf(file);
    return outcome;
}

RewriteOutcome::Result plannedReplaceOf(const TextFile &file)
{
    if (file.origin.isLinkOfOtherOwner())
        return RewriteOutcome::LinkOfOtherOwner;
    if (!hasRoomForBackupName(file.origin))
        return RewriteOutcome::NameTooLong;
    return RewriteOutcome::Written;
}
