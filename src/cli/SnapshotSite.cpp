/*
 * Checks a path from a snapshot in stages: an absolute path in clean form, lying in the folder, no
 * backup or left-out folder on the way, and a name that the default scan mask passes and the
 * excluded files do not name.
 */
#include "SnapshotSite.h"

#include "BackupName.h"
#include "FileMask.h"
#include "ScanRequest.h"
#include "SearchOptions.h"

#include <QDir>
#include <QString>
#include <QStringList>

bool isPostOfSnapshotSite(const QString &path, const QString &folder, const SearchOptions &options)
{
    if (!path.startsWith(QLatin1Char('/')) || QDir::cleanPath(path) != path || folder.isEmpty())
        return false;
    QString below;
    if (path != folder) {
        const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
        if (!path.startsWith(prefix))
            return false;
        below = path.mid(prefix.size());
    }
    QStringList names = below.split(QLatin1Char('/'));
    // For "/site/a/b.md" in "/site", below is "a/b.md" and only "a" is left to check; when the
    // path is the folder itself, below is empty and no name is left.
    names.removeLast(); // the post's own name
    for (const QString &name : qAsConst(names)) {
        if (isBackupFolderName(name) || isExcludedFolder(name, options.excludedFolders))
            return false;
    }
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const FileMask mask(ScanRequest().mask);
    return mask.matchesMask(name) && !isExcludedFile(name, options.excludedFiles);
}
