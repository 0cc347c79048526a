#include "Platform.h"

#include <QFile>

#include <cerrno>
#include <limits>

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
EntryKind kindOfEntry(const dirent *entry, const QByteArray &folder)
{
    switch (entry->d_type) {
    case DT_DIR:
        return EntryKind::Folder;
    case DT_REG:
        return EntryKind::File;
    case DT_LNK:
    case DT_UNKNOWN: {
        struct stat info;
        if (::stat((folder + entry->d_name).constData(), &info) != 0)
            return EntryKind::Other;
        return kindOfMode(info.st_mode);
    }
    default:
        return EntryKind::Other;
    }
}

} // namespace

QVector<FolderEntry> listFolder(const QString &folder, const std::atomic<bool> &stop)
{
    QVector<FolderEntry> entries;
    const QByteArray encodedFolder = QFile::encodeName(folder);
    DIR *dir = ::opendir(encodedFolder.constData());
    if (!dir)
        return entries;
    while (const dirent *entry = ::readdir(dir)) {
        entries.append({QFile::decodeName(entry->d_name), kindOfEntry(entry, encodedFolder)});
        if (entries.size() % kStopCheckInterval == 0 && stop.load(std::memory_order_relaxed))
            break;
    }
    ::closedir(dir);
    return entries;
}

bool folderId(const QString &path, FolderId &id)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    id.device = quint64(info.st_dev);
    id.inode = quint64(info.st_ino);
    return true;
}

bool readWholeFile(const QString &path, QByteArray &bytes)
{
    // Plain system calls: a QFile costs two more status queries per file,
    // which shows on a search of thousands of small files.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); // a FIFO must not block the open
    if (fd < 0)
        return false;
    struct stat info;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)
              && info.st_size < std::numeric_limits<int>::max();
    if (ok) {
        bytes.resize(int(info.st_size));
        qint64 done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                ok = got == 0; // a file that shrank meanwhile is read as it is now
                break;
            }
            done += got;
        }
        bytes.truncate(int(done));
    }
    ::close(fd);
    return ok;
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
