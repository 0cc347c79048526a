/*
 * Builds the names of post backups and tracks which backup numbers are taken. The free functions
 * turn a BackupPlace into its folder name and derive three things from a post's path: its backup
 * folder, its single save backup and the stem `<name>.bak` that numbered backups extend with `.N`.
 * BackupNumbers gives out free numbers per stem for a batch. It lists a folder once, on the
 * folder's second post, and learns of later numbers through markTaken.
 */
#include "BackupName.h"

#include "SiteFormat.h"

#include <QFile>
#include <QString>

#include <dirent.h>

namespace {

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

const QLatin1String kBackupMark(".bak.");

// The number of the backup named `name` (`<file>.bak.N`, N as
// numberedBackupPath writes it), with the length of its stem `<file>.bak`;
// 0 for any other name.
int backupNumberOf(const QString &name, int &stemLength)
{
    // Example: for "post.md.bak.12" the mark is at 7 and stemLength is 7+5-1=11 ("post.md.bak"),
    // so the digits are "12". A name that starts with the mark gives 0.
    const int mark = name.lastIndexOf(kBackupMark);
    if (mark <= 0)
        return 0;
    stemLength = mark + kBackupMark.size() - 1;
    const QStringRef digits = name.midRef(stemLength + 1);
    bool ok = false;
    const int number = digits.toInt(&ok);
    // The digits must read back exactly: "07" parses to 7 but differs from "7", so only names
    // numberedBackupPath writes are counted.
    return ok && number > 0 && digits == QString::number(number) ? number : 0;
}

} // namespace

const char *backupFolderName(BackupPlace place)
{
    switch (place) {
    case BackupPlace::Bak:
        break;
    case BackupPlace::DotFolder:
        return ".postpark";
    }
    return "bak";
}

bool backupPlaceNamed(QStringView word, BackupPlace &place)
{
    for (const BackupPlace each : {BackupPlace::Bak, BackupPlace::DotFolder}) {
        if (word == QLatin1String(backupFolderName(each))) {
            place = each;
            return true;
        }
    }
    return false;
}

BackupPlace backupPlaceFor(const SiteFormat &format, std::optional<BackupPlace> chosen)
{
    if (chosen)
        return *chosen;
    return format == SiteFormat() ? BackupPlace::Bak : BackupPlace::DotFolder;
}

QString backupFolderOf(const QString &path, BackupPlace place)
{
    // A path without a slash is taken relative to ".": "post.md" gives "./bak", and "/a/post.md"
    // gives "/a/bak".
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    // A file in the root folder keeps its backups in "/bak", not in "//bak".
    return withSlash(slash < 0 ? QStringLiteral(".") : path.left(slash)) + QLatin1String(backupFolderName(place));
}

QString savedBackupPathOf(const QString &path, BackupPlace place)
{
    if (place == BackupPlace::Bak)
        return path + QLatin1String(".bak");
    const QStringRef name = path.midRef(path.lastIndexOf(QLatin1Char('/')) + 1);
    return withSlash(backupFolderOf(path, place)) + name + QLatin1String(".bak");
}

QString backupBaseOf(const QString &path, BackupPlace place)
{
    const QStringRef name = path.midRef(path.lastIndexOf(QLatin1Char('/')) + 1);
    // The mark loses its final dot here, so "/a/p.md" gives the stem "/a/bak/p.md.bak", and
    // numberedBackupPath appends ".N" to it.
    return withSlash(backupFolderOf(path, place)) + name + kBackupMark.left(kBackupMark.size() - 1);
}

bool isBackupFolderName(const QString &name)
{
    BackupPlace place;
    return backupPlaceNamed(name, place);
}

QString numberedBackupPath(const QString &backupBase, int number)
{
    return backupBase + QLatin1Char('.') + QString::number(number);
}

QByteArray numberedBackupName(const QByteArray &name, int number)
{
    return name + kBackupMark.latin1() + QByteArray::number(number);
}

int BackupNumbers::firstFree(const QString &backupBase)
{
    const QString folder = backupBase.left(backupBase.lastIndexOf(QLatin1Char('/')));
    // The first stem of a folder only marks the folder used, the second triggers one listing, and
    // a listed folder is never read again.
    if (!m_listed.contains(folder)) {
        if (m_used.contains(folder))
            list(folder);
        else
            m_used.insert(folder);
    }
    return nextFree(backupBase, 0);
}

int BackupNumbers::nextFree(const QString &backupBase, int after) const
{
    const QSet<int> taken = m_taken.value(backupBase);
    int number = after + 1;
    // Scans upward from after+1: with 1, 2 and 4 taken, nextFree(base, 0) returns 3 and
    // nextFree(base, 3) returns 5.
    while (taken.contains(number))
        ++number;
    return number;
}

void BackupNumbers::markTaken(const QString &backupBase, int number)
{
    m_taken[backupBase].insert(number);
}

void BackupNumbers::list(const QString &folder)
{
    m_listed.insert(folder);
    // A folder that cannot be read is taken as empty: the links find what it holds.
    DIR *entries = ::opendir(QFile::encodeName(folder).constData());
    if (!entries)
        return;
    const QString prefix = withSlash(folder);
    // Each parsed backup is filed under its folder prefix plus stem, the same key that
    // backupBaseOf builds.
    while (const dirent *entry = ::readdir(entries)) {
        const QString name = QFile::decodeName(entry->d_name);
        int stemLength = 0;
        if (const int number = backupNumberOf(name, stemLength))
            m_taken[prefix + name.leftRef(stemLength)].insert(number);
    }
    ::closedir(entries);
}
