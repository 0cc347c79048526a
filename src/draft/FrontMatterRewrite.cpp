#include "FrontMatterRewrite.h"

#include "BackupName.h"
#include "CodeSet.h"
#include "FileReplace.h"
#include "TextFile.h"

RewriteOutcome rewriteFrontMatter(const QString &path, int mode, const DetectionSettings &settings,
                                  const SiteFormat &format)
{
    BackupNumbers numbers;
    return rewriteFrontMatter(path, mode, settings, numbers, format);
}

namespace {

// The post read and its draft line rewritten in memory.
struct PreparedRewrite
{
    TextFile file;
    QByteArray content;  // what the post is to hold, when `toWrite`
    RewriteOutcome outcome; // how it ends, when not `toWrite`
    bool toWrite = false;
};

PreparedRewrite prepareRewrite(const QString &path, int mode, const DetectionSettings &settings,
                               const SiteFormat &format)
{
    PreparedRewrite prepared;
    prepared.file = readTextFile(path, settings);
    const TextFile &file = prepared.file;
    RewriteOutcome &outcome = prepared.outcome;
    if (file.status != TextFile::Loaded)
        return prepared;
    if (!file.roundTrips) {
        outcome.result = RewriteOutcome::Refused;
        return prepared;
    }
    const QString lineBreak = QString::fromLatin1(lineBreakText(file.lineBreak));
    const QString rewritten = format.rewrite(file.text, lineBreak, mode);
    // Apart from the draft line, a rewrite can only add one line break at the
    // end: a post whose draft line stays is not written for that alone.
    if (rewritten == file.text || rewritten == file.text + lineBreak) {
        outcome.result = RewriteOutcome::Unchanged;
        return prepared;
    }
    prepared.content = encodeText(rewritten, file.codeSet, file.bom);
    prepared.toWrite = true;
    return prepared;
}

RewriteOutcome::Result rewriteResultOf(ReplaceOutcome::Result replaced)
{
    switch (replaced) {
    case ReplaceOutcome::Replaced:
        return RewriteOutcome::Written;
    case ReplaceOutcome::BackupFailed:
        return RewriteOutcome::BackupFailed;
    case ReplaceOutcome::WriteFailed:
        break;
    case ReplaceOutcome::ChangedSinceRead:
        return RewriteOutcome::ChangedSinceRead;
    case ReplaceOutcome::LinkOfOtherOwner:
        return RewriteOutcome::LinkOfOtherOwner;
    case ReplaceOutcome::OwnerNotKept:
        return RewriteOutcome::OwnerNotKept;
    case ReplaceOutcome::NameTooLong:
        return RewriteOutcome::NameTooLong;
    }
    return RewriteOutcome::WriteFailed;
}

} // namespace

RewriteOutcome rewriteFrontMatter(const QString &path, int mode, const DetectionSettings &settings,
                                  BackupNumbers &numbers, const SiteFormat &format)
{
    PreparedRewrite prepared = prepareRewrite(path, mode, settings, format);
    RewriteOutcome &outcome = prepared.outcome;
    if (!prepared.toWrite)
        return outcome;
    const ReplaceOutcome replaced = replaceWithNumberedBackup(prepared.file.origin, prepared.content, numbers);
    outcome.backupPath = replaced.backupPath;
    outcome.result = rewriteResultOf(replaced.result);
    return outcome;
}

RewriteOutcome planFrontMatterRewrite(const QString &path, int mode, const DetectionSettings &settings,
                                      const SiteFormat &format)
{
    PreparedRewrite prepared = prepareRewrite(path, mode, settings, format);
    RewriteOutcome &outcome = prepared.outcome;
    if (!prepared.toWrite)
        return outcome;
    const ReplaceOutcome foreseen = foreseeNumberedReplace(prepared.file.origin);
    outcome.backupPath = foreseen.backupPath;
    outcome.result = rewriteResultOf(foreseen.result);
    return outcome;
}
