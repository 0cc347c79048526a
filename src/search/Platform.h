#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <atomic>
#include <memory>

/// The few operating-system services the search needs, kept apart so that the
/// engine itself stays portable Qt code.
namespace platform {

/// What a folder entry is, with links resolved to their targets.
enum class EntryKind { File, Folder, Other };

struct FolderEntry
{
    QString name;
    EntryKind kind = EntryKind::Other; // of the entry, or of a link's target
    /// The entry is a symbolic link (`kind` then tells what it leads to).
    bool isLink = false;
    /// The name's bytes when the locale's codec cannot decode them: `name` then
    /// holds replacement characters and names no file. Empty otherwise.
    QByteArray undecodedName;
};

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

/// An open folder that files are opened relative to, so that the system does
/// not walk the folder's whole path again for every file in it.
class FolderHandle
{
public:
    /// Takes over the descriptor `fd` of an open folder.
    explicit FolderHandle(int fd)
        : fd(fd)
    {
    }
    ~FolderHandle();
    FolderHandle(const FolderHandle &) = delete;
    FolderHandle &operator=(const FolderHandle &) = delete;

    int descriptor() const { return fd; }

private:
    int fd;
};

/// A folder opened for listing, also when its path is longer than the system
/// allows in one call. Entries are looked at relative to the open folder.
class OpenFolder
{
public:
    /// Opens the folder at `path`; see `isOpen`.
    explicit OpenFolder(const QString &path);
    ~OpenFolder();
    OpenFolder(const OpenFolder &) = delete;
    OpenFolder &operator=(const OpenFolder &) = delete;

    bool isOpen() const { return fd >= 0; }
    /// A descriptor of its own for the open folder, or -1; for a FolderHandle.
    int duplicateDescriptor() const;
    /// The folder's identity; only for an open folder.
    FolderId id() const;
    /// Puts the entries into `entries` in the order the system lists them, "."
    /// and ".." included; stops early, with what it has, once `stop` is set.
    /// False when the folder could not be listed (or only in part). Only once.
    bool listEntries(const std::atomic<bool> &stop, QVector<FolderEntry> &entries);

private:
    int fd = -1;
};

/// A regular file opened for reading, also when its path is longer than the
/// system allows in one call.
class ReadOnlyFile
{
public:
    /// Opens the file at `path`; see `isOpen`. Anything but a regular file
    /// (a pipe, a device) counts as not opened.
    explicit ReadOnlyFile(const QString &path);
    /// Opens the file `name` in the folder of `folder`; `path` (the same file)
    /// when `folder` is null.
    ReadOnlyFile(const FolderHandle *folder, const QString &name, const QString &path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile &) = delete;
    ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;

    bool isOpen() const { return fd >= 0; }
    /// The file's size when it was opened.
    qint64 size() const { return fileSize; }
    /// Reads up to `length` bytes into `buffer`, fewer only at the end of the
    /// file; returns the count, or -1 on a read error.
    qint64 read(char *buffer, qint64 length);

private:
    // Keeps the descriptor of a regular file and its size; closes anything else.
    void takeRegularFile(int openedFd);

    int fd = -1;
    qint64 fileSize = 0;
};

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
