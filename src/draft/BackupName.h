#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

/// The name of the folder beside a file that keeps its numbered backups.
constexpr char kBackupFolderName[] = "bak";

/// The name of the backup `number` of the file named `name` in the backup
/// folder: `<name>.bak.<number>`, in the bytes of a name in a folder.
QByteArray numberedBackupName(const QByteArray &name, int number);

/// The folder that keeps the numbered backups of the file `path`: "bak"
/// beside it.
QString backupFolderOf(const QString &path);

/// The stem of the numbered backups of the file `path`: `<backupFolderOf(path)>/<name>.bak`.
QString backupBaseOf(const QString &path);

/// Whether a folder named `name` is a backup folder, which holds no post.
bool isBackupFolderName(const QString &name);

/// The backup `number` of the stem `backupBase`: `<backupBase>.<number>`.
QString numberedBackupPath(const QString &backupBase, int number);

/// The backup numbers already taken in the backup folders a batch writes to,
/// each folder read in one listing when its second post is backed up (for one
/// post, trying names is as quick). It only spares tries: a name taken after
/// the listing is found by the link that fails for it, and then noted here.
class BackupNumbers
{
public:
    /// The first number for a new backup of the stem `backupBase` (see
    /// backupBaseOf): the smallest not known to be taken.
    int firstFree(const QString &backupBase);

    /// The smallest number above `after` of the stem `backupBase` that is not
    /// known to be taken.
    int nextFree(const QString &backupBase, int after) const;

    /// Notes that the backup `number` of the stem `backupBase` exists.
    void markTaken(const QString &backupBase, int number);

private:
    void list(const QString &folder);

    QSet<QString> m_used;              // backup folders of the posts so far
    QSet<QString> m_listed;            // the folders of them listed
    QHash<QString, QSet<int>> m_taken; // by stem
};
