#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringView>

#include <optional>

class SiteFormat;

/// Where a post's numbered backups, the journal of its folder and the
/// preview's save backup are kept: in a folder beside the post, either "bak",
/// which the program's own format has always used and its users' tools
/// expect, or the hidden ".postpark", which site generators leave out of the
/// site they build (a backup in "bak" is published with the site).
enum class BackupPlace { Bak, DotFolder };

/// The name of the backup folder of `place`: "bak" or ".postpark".
const char *backupFolderName(BackupPlace place);

/// The place whose folder is named `word` (backupFolderName); false for any
/// other word. How a setting and an option name it.
bool backupPlaceNamed(QStringView word, BackupPlace &place);

/// Where the posts of a site in `format` keep their backups: `chosen` when
/// the user chose, else "bak" for the program's own format and ".postpark"
/// for a generator's key format, whose generator would publish "bak".
BackupPlace backupPlaceFor(const SiteFormat &format, std::optional<BackupPlace> chosen = std::nullopt);

/// The file that tells version control to leave the hidden backup folder out,
/// and what it holds: backups are not part of the site's history.
constexpr char kBackupIgnoreFileName[] = ".gitignore";
constexpr char kBackupIgnoreContent[] = "*\n";

/// The name of the backup `number` of the file named `name` in the backup
/// folder: `<name>.bak.<number>`, in the bytes of a name in a folder.
QByteArray numberedBackupName(const QByteArray &name, int number);

/// The folder that keeps the numbered backups of the file `path`: the folder
/// of `place` beside it.
QString backupFolderOf(const QString &path, BackupPlace place = BackupPlace::Bak);

/// The one backup a save of the file `path` in the preview keeps: "<path>.bak"
/// beside it for "bak", where it has always been, and "<name>.bak" in the
/// hidden folder for ".postpark".
QString savedBackupPathOf(const QString &path, BackupPlace place);

/// The stem of the numbered backups of the file `path`: `<backupFolderOf(path, place)>/<name>.bak`.
QString backupBaseOf(const QString &path, BackupPlace place = BackupPlace::Bak);

/// Whether a folder named `name` is a backup folder, which holds no post.
bool isBackupFolderName(const QString &name);

/// The backup `number` of the stem `backupBase`: `<backupBase>.<number>`.
QString numberedBackupPath(const QString &backupBase, int number);

/// The backup numbers already taken in the backup folders a batch writes to,
/// each folder read in one listing when its second post is backed up (for one
/// post, trying names is as quick). It only spares tries: a name taken after
/// the listing is found by the link that fails for it, and then noted here.
/// A batch keeps all its backups in the folders of one place.
class BackupNumbers
{
public:
    explicit BackupNumbers(BackupPlace place = BackupPlace::Bak)
        : m_place(place)
    {
    }

    /// Where the batch keeps its backups.
    BackupPlace place() const { return m_place; }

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

    BackupPlace m_place;
    QSet<QString> m_used;              // backup folders of the posts so far
    QSet<QString> m_listed;            // the folders of them listed
    QHash<QString, QSet<int>> m_taken; // by stem
};
