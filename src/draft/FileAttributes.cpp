/*
 * Maps the read-only bit of an attribute word onto POSIX permissions: reading looks only at the
 * owner's write bit, and writing changes the mode only when the read-only state differs, taking
 * every write bit away or giving back just the owner's.
 */
#include "FileAttributes.h"

#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace {

constexpr quint32 kKnownAttributeBits = 0xFu;
constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

} // namespace

quint32 readFileAttributes(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return kInvalidFileAttributes;
    return (info.st_mode & S_IWUSR) ? 0 : kReadOnlyAttribute;
}

bool writeFileAttributes(const QString &path, quint32 word)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    if (::stat(name.constData(), &info) != 0)
        return false;
    const bool readOnly = (word & kKnownAttributeBits & kReadOnlyAttribute) != 0;
    const bool isReadOnly = (info.st_mode & S_IWUSR) == 0;
    if (readOnly == isReadOnly)
        return true; // the other permission bits stay exactly as they are
    const mode_t permissions = info.st_mode & 07777;
    // For example, 0664 made read-only becomes 0444, and 0444 made writable becomes 0644.
    const mode_t wanted = readOnly ? permissions & ~kAnyWrite : permissions | S_IWUSR;
    return ::chmod(name.constData(), wanted) == 0;
}
