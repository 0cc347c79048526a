/*
 * Wraps replaceWithNumberedBackup so that every swap it makes is journaled. The callback appends
 * an Intended record once the backup's name and the new file's stamp are known. After the replace
 * returns, a Confirmed or Cancelled record closes that intent. If the intent cannot be appended,
 * the callback returns false and the outcome is JournalFailed. rewriteResultOf maps the replace's
 * results onto the rewrite's.
 */
#include "NotedReplace.h"

#include "BackupName.h"

#include "FileOrigin.h"
#include "RewriteJournal.h"
#include "TextFile.h"

#include <QFile>

void replaceNoted(const TextFile &file, const QByteArray &content, BackupNumbers &numbers, RewriteJournal &journal,
                  RewriteOutcome &outcome, const ReplaceMomentHook &atMoment)
{
    const FileOrigin &origin = file.origin;
    RewriteRecord record;
    record.post = origin.name();
    record.replaced = file.content;
    record.stage = RewriteRecord::Intended;
    bool intended = false;
    bool unrecorded = false;
    // Noted before the swap, so that a run killed at any moment after it
    // leaves a record the restore can use; a rewrite that cannot be noted
    // is not made.
    const auto intend = [&](const QString &backupPath, const FileStamp &newFile) {
        // An empty path leaves record.backup empty, which the journal writes as an empty field;
        // otherwise only the last component is kept, so "a/b/c" gives "c".
        if (!backupPath.isEmpty())
            record.backup = QFile::encodeName(backupPath.mid(backupPath.lastIndexOf(QLatin1Char('/')) + 1));
        record.written = {newFile.device, newFile.inode, newFile.modified, ContentDigest::of(content)};
        intended = journal.note(origin, record, numbers.place());
        unrecorded = !intended;
        return intended;
    };
    const ReplaceOutcome replaced = replaceWithNumberedBackup(origin, content, numbers, atMoment, intend);
    // JournalFailed takes precedence over the replace's own result, since unrecorded is set only
    // when the callback could not note the intent.
    outcome.result = unrecorded ? RewriteOutcome::JournalFailed : rewriteResultOf(replaced.result);
    outcome.backupPath = replaced.backupPath;
    // With no intent on record there is nothing to confirm or cancel.
    if (!intended)
        return;
    // Should this line be lost, the restore compares the post with the intent.
    record.stage = replaced.result == ReplaceOutcome::Replaced ? RewriteRecord::Confirmed : RewriteRecord::Cancelled;
    // Its result is not checked: the outcome was already set from the swap itself.
    journal.note(origin, record, numbers.place());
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
    // WriteFailed breaks out of the switch to reach this shared return, as would any value the
    // switch does not list.
    return RewriteOutcome::WriteFailed;
}
