#include "Platform.h"

#include <QFile>

#include <cerrno>
#include <climits>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {
namespace {

// How much lower than normal the search threads are scheduled ("nice" steps).
constexpr int kWorkerNiceness = 5;

// Listing stops for an abort only every so many entries: the test costs more
// than reading one entry.
constexpr int kStopCheckInterval = 100;

EntryKind kindOfMode(mode_t mode)
{
    if (S_ISDIR(mode))
        return EntryKind::Folder;
    if (S_ISREG(mode))
        return EntryKind::File;
    return EntryKind::Other;
}

// Links and file systems that do not fill in d_type need a stat of the target.
EntryKind kindOfEntry(const dirent *entry, int folderFd, bool &isLink)
{
    isLink = entry->d_type == DT_LNK;
    switch (entry->d_type) {
    case DT_DIR:
        return EntryKind::Folder;
    case DT_REG:
        return EntryKind::File;
    case DT_UNKNOWN: {
        struct stat info;
        if (::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            return EntryKind::Other;
        isLink = S_ISLNK(info.st_mode);
        if (!isLink)
            return kindOfMode(info.st_mode);
    }
        [[fallthrough]];
    case DT_LNK: {
        struct stat info;
        if (::fstatat(folderFd, entry->d_name, &info, 0) != 0)
            return EntryKind::Other;
        return kindOfMode(info.st_mode);
    }
    default:
        return EntryKind::Other;
    }
}

bool isAscii(const char *text)
{
    for (; *text; ++text) {
        if (uchar(*text) >= 0x80)
            return false;
    }
    return true;
}

FolderEntry entryOf(const dirent *entry, int folderFd)
{
    FolderEntry folderEntry;
    folderEntry.kind = kindOfEntry(entry, folderFd, folderEntry.isLink);
    folderEntry.name = QFile::decodeName(entry->d_name);
    // Later steps open a listed file by encoding its name again: a name that
    // does not come back as the same bytes names another file, or none.
    if (!isAscii(entry->d_name) && QFile::encodeName(folderEntry.name) != entry->d_name)
        folderEntry.undecodedName = entry->d_name;
    return folderEntry;
}

void closeKeepingErrno(int fd)
{
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

// open(2) for paths of any length: a path at or beyond the system's limit is
// walked in pieces that each fit, every piece opened relative to the folder
// the one before it reached.
int openPath(const QByteArray &path, int flags)
{
    if (path.size() < PATH_MAX)
        return ::open(path.constData(), flags);
    int base = AT_FDCWD;
    int start = 0;
    while (path.size() - start >= PATH_MAX) {
        // The longest piece that ends in "/" and fits; names are far shorter
        // than the limit, so there always is one.
        const int cut = path.lastIndexOf('/', start + PATH_MAX - 2);
        int next = -1;
        if (cut > start)
            next = ::openat(base, path.mid(start, cut - start + 1).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        else
            errno = ENAMETOOLONG;
        if (base != AT_FDCWD)
            closeKeepingErrno(base);
        if (next < 0)
            return -1;
        base = next;
        // The next piece must not start with "/": openat would take it for an
        // absolute path.
        start = cut + 1;
        while (start < path.size() && path.at(start) == '/')
            ++start;
    }
    const int fd = ::openat(base, path.constData() + start, flags);
    if (base != AT_FDCWD)
        closeKeepingErrno(base);
    return fd;
}

} // namespace

FolderHandle::~FolderHandle()
{
    if (fd >= 0)
        ::close(fd);
}

OpenFolder::OpenFolder(const QString &path)
    : fd(openPath(QFile::encodeName(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
}

OpenFolder::~OpenFolder()
{
    if (fd >= 0)
        ::close(fd);
}

int OpenFolder::duplicateDescriptor() const
{
    return fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
}

FolderId OpenFolder::id() const
{
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return {};
    return {quint64(info.st_dev), quint64(info.st_ino)};
}

bool OpenFolder::listEntries(const std::atomic<bool> &stop, QVector<FolderEntry> &entries)
{
    DIR *dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir)
        return false;
    fd = -1; // the listing owns it now
    const int folderFd = ::dirfd(dir);
    bool listed = true;
    for (;;) {
        // readdir tells its end from an error only through errno.
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            listed = errno == 0;
            break;
        }
        entries.append(entryOf(entry, folderFd));
        if (entries.size() % kStopCheckInterval == 0 && stop.load(std::memory_order_relaxed))
            break;
    }
    ::closedir(dir);
    return listed;
}

// Plain system calls: a QFile costs two more status queries per file, which
// shows on a search of thousands of small files. A FIFO must not block the open.
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;

ReadOnlyFile::ReadOnlyFile(const QString &path)
{
    takeRegularFile(openPath(QFile::encodeName(path), kReadFlags));
}

ReadOnlyFile::ReadOnlyFile(const FolderHandle *folder, const QString &name, const QString &path)
{
    if (folder)
        takeRegularFile(::openat(folder->descriptor(), QFile::encodeName(name).constData(), kReadFlags));
    else
        takeRegularFile(openPath(QFile::encodeName(path), kReadFlags));
}

void ReadOnlyFile::takeRegularFile(int openedFd)
{
    struct stat info;
    if (openedFd >= 0 && ::fstat(openedFd, &info) == 0 && S_ISREG(info.st_mode)) {
        fd = openedFd;
        fileSize = qint64(info.st_size);
    } else if (openedFd >= 0) {
        ::close(openedFd);
    }
}

ReadOnlyFile::~ReadOnlyFile()
{
    if (fd >= 0)
        ::close(fd);
}

qint64 ReadOnlyFile::read(char *buffer, qint64 length)
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t got = ::read(fd, buffer + done, size_t(length - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break; // a file that shrank meanwhile is read as it is now
        done += got;
    }
    return done;
}

int currentThreadNumber()
{
    thread_local const int id = int(::syscall(SYS_gettid));
    return id;
}

void yieldProcessor()
{
    ::sched_yield();
}

void lowerCurrentThreadPriority()
{
    thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
    // On Linux the niceness of PRIO_PROCESS with a thread id applies to that
    // thread alone.
    const id_t thread = id_t(::syscall(SYS_gettid));
    ::setpriority(PRIO_PROCESS, thread, ::getpriority(PRIO_PROCESS, thread) + kWorkerNiceness);
}

} // namespace platform
