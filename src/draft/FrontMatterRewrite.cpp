#include "FrontMatterRewrite.h"

#include "BackupName.h"
#include "CodeSet.h"
#include "FileReplace.h"
#include "FrontMatter.h"
#include "TextFile.h"

RewriteOutcome rewriteFrontMatter(const QString &path, int mode, const DetectionSettings &settings)
{
    BackupNumbers numbers;
    return rewriteFrontMatter(path, mode, settings, numbers);
}

RewriteOutcome rewriteFrontMatter(const QString &path, int mode, const DetectionSettings &settings,
                                  BackupNumbers &numbers)
{
    RewriteOutcome outcome;
    const TextFile file = readTextFile(path, settings);
    if (file.status != TextFile::Loaded)
        return outcome;
    if (!file.roundTrips) {
        outcome.result = RewriteOutcome::Refused;
        return outcome;
    }
    const QString lineBreak = QString::fromLatin1(lineBreakText(file.lineBreak));
    const QString rewritten = rewriteDraftLine(file.text, lineBreak, mode);
    if (rewritten == file.text) {
        outcome.result = RewriteOutcome::Unchanged;
        return outcome;
    }
    // Apart from the draft line, a rewrite can only add one line break at the end.
    outcome.draftLineChanged = rewritten != file.text + lineBreak;
    const QByteArray content = encodeText(rewritten, file.codeSet, file.bom);

    const ReplaceOutcome replaced = replaceWithNumberedBackup(file.origin, content, numbers);
    outcome.backupPath = replaced.backupPath;
    switch (replaced.result) {
    case ReplaceOutcome::Replaced:
        outcome.result = RewriteOutcome::Written;
        break;
    case ReplaceOutcome::BackupFailed:
        outcome.result = RewriteOutcome::BackupFailed;
        break;
    case ReplaceOutcome::WriteFailed:
        outcome.result = RewriteOutcome::WriteFailed;
        break;
    case ReplaceOutcome::ChangedSinceRead:
        outcome.result = RewriteOutcome::ChangedSinceRead;
        break;
    case ReplaceOutcome::LinkOfOtherOwner:
        outcome.result = RewriteOutcome::LinkOfOtherOwner;
        break;
    case ReplaceOutcome::OwnerNotKept:
        outcome.result = RewriteOutcome::OwnerNotKept;
        break;
    case ReplaceOutcome::NameTooLong:
        outcome.result = RewriteOutcome::NameTooLong;
        break;
    }
    return outcome;
}
