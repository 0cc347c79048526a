#include "SettingsFile.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>

namespace {

QString backupPath(const QString &path, int generation)
{
    return path + QStringLiteral(".bak%1").arg(generation);
}

// The day a file was last written; invalid when it does not exist.
QDate modificationDay(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() ? info.lastModified().date() : QDate();
}

// A plain copy gets the time of copying; the backup must carry the time of the
// state it holds, or the next day's check would compare the wrong day.
void copyKeepingModificationTime(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return;
    const QDateTime modified = in.fileTime(QFileDevice::FileModificationTime);
    if (!writeWholeFile(target, in.readAll()))
        return;
    QFile copy(target);
    if (copy.open(QIODevice::ReadWrite))
        copy.setFileTime(modified, QFileDevice::FileModificationTime);
}

} // namespace

QString settingsFilePath(const QString &dir)
{
    return QDir(dir).filePath(QStringLiteral("postpark.ini"));
}

QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void rotateBackups(const QString &path, const QDate &today)
{
    const QDate fileDay = modificationDay(path);
    if (fileDay == today)
        return;
    const QString newest = backupPath(path, 1);
    if (QFileInfo::exists(newest) && modificationDay(newest) == fileDay)
        return;

    for (int generation = 3; generation >= 2; --generation) {
        const QString older = backupPath(path, generation);
        const QString younger = backupPath(path, generation - 1);
        if (QFileInfo::exists(older))
            QFile::remove(older);
        if (QFileInfo::exists(younger))
            QFile::rename(younger, older);
    }
    copyKeepingModificationTime(path, newest);
}

bool writeWholeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // commit() does not notice when its own final flush comes up short (a full
    // disk), so every byte is pushed out and checked before the file is replaced.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
