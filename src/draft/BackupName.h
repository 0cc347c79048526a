#pragma once

class QString;

/// The folder that keeps the numbered backups of the file `path`: "bak"
/// beside it.
QString backupFolderOf(const QString &path);

/// The stem of the numbered backups of the file `path`: `<backupFolderOf(path)>/<name>.bak`.
QString backupBaseOf(const QString &path);

/// The backup `number` of the stem `backupBase`: `<backupBase>.<number>`.
QString numberedBackupPath(const QString &backupBase, int number);

/// Creates `folder` and any missing folder above it; false when that fails.
/// Anything of that name counts as the folder: a backup into it fails later
/// when it is none.
bool makeBackupFolder(const QString &folder);
