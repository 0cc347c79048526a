#pragma once

#include "Descriptor.h"

#include <QString>

#include <functional>

class BackupNumbers;
class FileOrigin;
enum class BackupPlace;
struct FileStamp;
class QByteArray;

/// What a replace did.
struct ReplaceOutcome
{
    enum Result {
        Replaced,         // the file holds the new content; the old one is in backupPath, if any
        BackupFailed,     // no backup could be made under backupPath; the file is untouched
        WriteFailed,      // the new content could not be put in place; the file is untouched
        ChangedSinceRead, // the file was written to, replaced, moved or deleted since it was read; left alone
        LinkOfOtherOwner, // a symbolic link whose target has another owner; left alone
        OwnerNotKept,     // the new file could not be given the old one's owner and group; left alone
        NameTooLong,      // the backup's name would be longer than the file system allows; left alone
    };
    Result result = WriteFailed;
    QString backupPath; // the backup made, or the one that could not be made; empty when none was due
};

/// The moments of a replace at which another program may change the file:
/// after the new content is complete, before the backup; and after the
/// backup, before the rename. Each is followed by a check of the file. Then
/// after that last check, right before the new file is swapped in; and after
/// each swap, before what came out is checked or put back.
enum class ReplaceMoment { BeforeBackup, BeforeRename, BeforeSwap, AfterSwap };

/// Called at each ReplaceMoment; a test acts there as another program would.
using ReplaceMomentHook = std::function<void(ReplaceMoment)>;

/// Replaces the file read as `file` by `content` and keeps the old file as
/// `backupName` in the folder of the name it was read by (a file of that name
/// is replaced). The new content is written whole to a new file in the same
/// folder, which has no name until it is complete where the file system
/// allows (else a temporary name, see replaceWithNumberedBackup); it gets the
/// old file's owner and group, permission bits and extended attributes (ACLs
/// included). Right before the backup and right
/// before the new file is put in place, the old file is checked to be the
/// file read, unchanged, still reached by its path; otherwise it is left
/// alone. The new file is then swapped with the old one in one step, and
/// the file that came out is checked again to be the file read, holding what
/// was read (see FileOrigin::holdsWhatWasRead); if another program saved
/// the file in between, the swap is undone (see swapBack) and the file left
/// as that program left it. Where the file system cannot swap, the new file
/// is renamed over the old one after the checks. A symbolic link is replaced at its target, resolved when it was
/// read, so the link stays a link. Everything happens relative to the folders
/// opened when the file was read, never through the path again. On any
/// failure or refusal the file keeps its old content and no new file is left.
/// A backup is a second name of the old file, or a copy where it has another
/// name already or cannot get one; an empty file gets none.
ReplaceOutcome replaceWithBackup(const FileOrigin &file, const QByteArray &content, const QString &backupName,
                                 const ReplaceMomentHook &atMoment = {});

/// Replaces the file read as `file` by `content` as replaceWithBackup does,
/// keeping the old file as the one backup of a save (savedBackupPathOf): in
/// the hidden backup folder for that place, made when it is missing.
ReplaceOutcome replaceWithSavedBackup(const FileOrigin &file, const QByteArray &content, BackupPlace place);

/// Told right before the new file is swapped in, after the last check: the
/// backup made (empty when none was due) and the new file's stamp, which the
/// swap leaves as it is. False stops the replace there: the file keeps its
/// old content, and the outcome is WriteFailed.
using BeforeSwapNotice = std::function<bool(const QString &backupPath, const FileStamp &newFile)>;

/// Like replaceWithBackup, but the old file is kept as the first free name
/// `<name>.bak.N` (N = 1, 2, …; a gap is filled first) in the backup folder
/// of `numbers.place()` beside it, which is made when it is missing (the
/// hidden one with its ignore file), and a file of that name,
/// whatever it is, is never replaced. `numbers` spares tries of names known
/// to be taken. The new content is written to a file with a temporary name,
/// ".postpark.<process>.<16 hex digits>"; the first replace of a run in a
/// folder removes those that runs which were killed left behind: names of
/// exactly that shape, of a process that is gone, regular files of this user.
ReplaceOutcome replaceWithNumberedBackup(const FileOrigin &file, const QByteArray &content, BackupNumbers &numbers,
                                         const ReplaceMomentHook &atMoment = {},
                                         const BeforeSwapNotice &beforeSwap = {});

/// What replaceWithNumberedBackup would come to with `file`, as far as it
/// can be told without writing anything, found in the replace's own order:
/// a link of another owner; a new file that could not be made beside the old
/// one (WriteFailed) or given its owner; a backup that could not go into the
/// backup folder of `place` (a folder this process may write in, or made
/// where missing), with
/// the path it would have had; a backup name too long. Replaced when nothing
/// stands in the way: another program changing the file meanwhile, or a disk
/// that fills up, is found by the replace alone.
ReplaceOutcome foreseeNumberedReplace(const FileOrigin &file, BackupPlace place);

/// The backup folder of `place` beside the files of the open folder `folder`,
/// opened (O_PATH) to work in. A symbolic link of that name counts only when it has
/// the owner of the folder it leads to, and that is this process's user or
/// the owner of `folder`. Fails with ENOENT when there is none.
Descriptor openBackupFolder(int folder, BackupPlace place);

/// Gives the file or folder `made`, just made in the open folder `folder`,
/// that folder's group and its group-write bit (and, for a folder, its
/// set-group-id bit) when `folder` is group-writable: a site its group
/// shares stays writable to every member, whatever their creation mask.
void shareLikeFolder(int made, int folder);

/// openBackupFolder, the folder made first where it is missing (the hidden
/// one with its ignore file). Made by the superuser, it gets the owner and
/// group of the folder it is in.
Descriptor openOrMakeBackupFolder(int folder, BackupPlace place);

/// Removes from the open folder `folder` at `path` the temporaries that runs
/// which were killed left behind (see replaceWithNumberedBackup), once a run.
void removeLeftOverTemporaries(int folder, const QByteArray &path);

/// What the user is told when no backup of `path` could be made under
/// `backupPath` (the old file could not be renamed).
QString renameFailureMessage(const QString &path, const QString &backupPath);

/// Makes a write past the file-size limit (`ulimit -f`) fail like one on a
/// full disk, reported as such, instead of ending the program. Called once
/// at its start.
void failWritesPastSizeLimit();
