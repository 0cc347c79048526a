#pragma once

#include <QString>
#include <QVector>

#include <atomic>

/// The few operating-system services the search needs, kept apart so that the
/// engine itself stays portable Qt code.
namespace platform {

/// What a folder entry is, with links resolved to their targets.
enum class EntryKind { File, Folder, Other };

struct FolderEntry
{
    QString name;
    EntryKind kind = EntryKind::Other;
};

/// The entries of `folder` (a path ending in "/") in the order the system lists
/// them, "." and ".." included. A folder that cannot be listed gives none.
/// Stops early, with what it has, once `stop` is set.
QVector<FolderEntry> listFolder(const QString &folder, const std::atomic<bool> &stop);

/// Identity of a folder on disk, the same for every path (link) leading to it.
struct FolderId
{
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FolderId &other) const
    {
        return device == other.device && inode == other.inode;
    }
};

/// Looks up the identity of the folder at `path`; false when it cannot be read.
bool folderId(const QString &path, FolderId &id);

/// Reads the whole regular file at `path` into `bytes`; false when it cannot
/// be opened or read, or is no regular file.
bool readWholeFile(const QString &path, QByteArray &bytes);

/// A stable integer naming the calling thread (the system's thread id).
int currentThreadNumber();

/// Gives the processor to another runnable thread, if there is one.
void yieldProcessor();

/// Lowers the calling thread's scheduling priority, once per thread, so that
/// long searches leave the desktop responsive.
void lowerCurrentThreadPriority();

} // namespace platform

inline uint qHash(const platform::FolderId &id, uint seed = 0)
{
    return ::qHash(id.device, seed) ^ ::qHash(id.inode, seed);
}
