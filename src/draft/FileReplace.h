#pragma once

#include <QString>

class BackupNumbers;
class QByteArray;

/// What replaceWithBackup did.
struct ReplaceOutcome
{
    enum Result {
        Replaced,     // the file holds the new content; the old one is in backupPath, if any
        BackupFailed, // no backup could be made under backupPath; the file is untouched
        WriteFailed,  // the new content could not be put in place; the file is untouched
    };
    Result result = WriteFailed;
    QString backupPath; // the backup made, or the one that could not be made; empty when none was due
};

/// Replaces the file at `path` by `content` and keeps the old file as
/// `backupPath` (which is replaced when it exists). The new content is written
/// whole to a temporary file in the same folder and checked before the file
/// changes, then moved over it in one step, so `path` never ends up missing or
/// half-written; on any failure the file keeps its old content and no
/// temporary file is left. A symbolic link is replaced at its target, so the
/// link stays a link. The new file gets the old one's permission bits and,
/// where allowed, its owner. A missing or empty file gets no backup. The
/// folder of `backupPath` must exist.
ReplaceOutcome replaceWithBackup(const QString &path, const QByteArray &content, const QString &backupPath);

/// Like replaceWithBackup, but the old file is kept as the first free name
/// `<backupBase>.N` (N = 1, 2, …; a gap is filled first), and a file of that
/// name, whatever it is, is never replaced. `numbers` spares tries of names
/// known to be taken. The folder of `backupBase` is made when it is missing.
ReplaceOutcome replaceWithNumberedBackup(const QString &path, const QByteArray &content, const QString &backupBase,
                                         BackupNumbers &numbers);

/// What the user is told when no backup of `path` could be made under
/// `backupPath` (the old file could not be renamed).
QString renameFailureMessage(const QString &path, const QString &backupPath);
