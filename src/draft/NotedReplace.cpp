#include "NotedReplace.h"

#include "FileOrigin.h"
#include "RewriteJournal.h"
#include "TextFile.h"

#include <QFile>

#include <sys/stat.h>

void replaceNoted(const TextFile &file, const QByteArray &content, BackupNumbers &numbers, RewriteJournal &journal,
                  RewriteOutcome &outcome)
{
    const FileOrigin &origin = file.origin;
    const ReplaceOutcome replaced = replaceWithNumberedBackup(origin, content, numbers);
    outcome.result = rewriteResultOf(replaced.result);
    outcome.backupPath = replaced.backupPath;
    FileStamp written;
    // Looked at right after the rename: should another program have put a
    // file there meanwhile, its content will not match the digest recorded.
    if (replaced.result != ReplaceOutcome::Replaced
        || !FileStamp::ofEntry(origin.fileFolder(), origin.fileName(), written) || !S_ISREG(written.mode))
        return;
    RewriteRecord record;
    record.post = origin.name();
    if (!replaced.backupPath.isEmpty())
        record.backup = QFile::encodeName(replaced.backupPath.mid(replaced.backupPath.lastIndexOf(QLatin1Char('/')) + 1));
    record.replaced = file.content;
    record.written = {written.device, written.inode, written.modified, ContentDigest::of(content)};
    outcome.unrecorded = !journal.note(origin, record);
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
