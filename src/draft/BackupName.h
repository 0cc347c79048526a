#pragma once

class QString;

/// The folder that keeps the numbered backups of the file `path`: "bak"
/// beside it.
QString backupFolderOf(const QString &path);

/// The first free name `<name>.bak.N` (N = 1, 2, …) for a backup of the file
/// `path` in `backupFolder`. Names are never reused: a gap is filled first.
QString nextBackupPath(const QString &backupFolder, const QString &path);

/// Creates `folder` and any missing folder above it; false when that fails.
/// Anything of that name counts as the folder: a backup into it fails later
/// when it is none.
bool makeBackupFolder(const QString &folder);
