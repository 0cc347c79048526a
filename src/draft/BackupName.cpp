#include "BackupName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cerrno>

#include <sys/stat.h>

namespace {

// Taken by anything of that name, a dangling link included: a backup never
// replaces another.
bool nameTaken(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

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

QString nextBackupPath(const QString &backupFolder, const QString &path)
{
    const QString base = withSlash(backupFolder) + QFileInfo(path).fileName() + QLatin1String(".bak");
    int number = 1;
    while (nameTaken(base + QStringLiteral(".%1").arg(number)))
        ++number;
    return base + QStringLiteral(".%1").arg(number);
}

bool makeBackupFolder(const QString &folder)
{
    // Mostly the folder is there already: one call finds that out.
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) == 0 || errno == EEXIST)
        return true;
    return QDir().mkpath(folder);
}
