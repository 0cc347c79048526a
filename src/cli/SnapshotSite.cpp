#include "SnapshotSite.h"

#include "BackupName.h"
#include "FileMask.h"
#include "ScanRequest.h"

#include <QDir>
#include <QString>
#include <QStringList>

bool isPostOfSnapshotSite(const QString &path, const QString &folder)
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
    const QStringList folders = below.split(QLatin1Char('/')).mid(0, below.count(QLatin1Char('/')));
    for (const QString &name : folders) {
        if (isBackupFolderName(name))
            return false;
    }
    const FileMask mask(ScanRequest().mask);
    return mask.matchesMask(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
}
