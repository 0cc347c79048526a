#include "BackupName.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>

#include <sys/stat.h>

namespace {

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

QString backupFolderOf(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    // A file in the root folder keeps its backups in "/bak", not in "//bak".
    return withSlash(slash < 0 ? QStringLiteral(".") : path.left(slash)) + QLatin1String("bak");
}

QString backupBaseOf(const QString &path)
{
    return withSlash(backupFolderOf(path)) + path.midRef(path.lastIndexOf(QLatin1Char('/')) + 1) + QLatin1String(".bak");
}

QString numberedBackupPath(const QString &backupBase, int number)
{
    return backupBase + QLatin1Char('.') + QString::number(number);
}

bool makeBackupFolder(const QString &folder)
{
    // Mostly the folder is there already: one call finds that out.
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) == 0 || errno == EEXIST)
        return true;
    return QDir().mkpath(folder);
}
