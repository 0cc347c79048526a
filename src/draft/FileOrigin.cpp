#include "FileOrigin.h"

#include "WholeFileIo.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <limits>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

// The coarsest step of the file times of a file system in use: FAT's two
// seconds (ext4 and tmpfs follow the kernel's clock tick, some others whole
// seconds). A write that lands within one step of the one before can leave
// the modification time as it was.
constexpr qint64 kCoarsestTimeStep = 2000000000;

qint64 nanoseconds(const struct timespec &time)
{
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

qint64 clockNow()
{
    struct timespec time;
    ::clock_gettime(CLOCK_REALTIME, &time);
    return nanoseconds(time);
}

FileStamp stampOf(const struct stat &info)
{
    FileStamp stamp;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    stamp.modified = nanoseconds(info.st_mtim);
    stamp.changed = nanoseconds(info.st_ctim);
    stamp.mode = info.st_mode;
    stamp.owner = info.st_uid;
    stamp.group = info.st_gid;
    stamp.links = info.st_nlink;
    return stamp;
}

// The folder part of `path` and its last name.
void split(const QByteArray &path, QByteArray &folder, QByteArray &name)
{
    const int slash = path.lastIndexOf('/');
    folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
    name = path.mid(slash + 1);
}

// A folder held open only to work relative to it.
Descriptor openFolder(const QByteArray &path)
{
    return Descriptor(::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

} // namespace

bool FileStamp::ofOpenFile(int fd, FileStamp &stamp)
{
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return false;
    stamp = stampOf(info);
    return true;
}

bool FileStamp::ofEntry(int folder, const QByteArray &name, FileStamp &stamp)
{
    struct stat info;
    if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    stamp = stampOf(info);
    return true;
}

namespace {

// A lease that another program breaks is told by SIGIO, whose default action
// ends the process. The probe below takes no interest in it: ignore it, unless
// the program has a handler of its own.
bool ignoreLeaseBreaks()
{
    struct sigaction current = {};
    if (::sigaction(SIGIO, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        ::signal(SIGIO, SIG_IGN);
    return true;
}

} // namespace

bool isOpenForWriting(int fd)
{
    static const bool leaseBreaksIgnored = ignoreLeaseBreaks();
    Q_UNUSED(leaseBreaksIgnored)
    // Held for one call only. A program opening the file for writing
    // meanwhile breaks it and waits for no one: the files asked about are
    // out of the post's name by then.
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        return false;
    }
    return errno == EAGAIN;
}

FileOrigin FileOrigin::open(const QString &path)
{
    FileOrigin origin;
    origin.m_path = path;
    origin.m_encodedPath = QFile::encodeName(path);
    split(origin.m_encodedPath, origin.m_folderPath, origin.m_name);
    origin.m_folder = openFolder(origin.m_folderPath);
    if (!origin.m_folder.isValid())
        return origin;

    // Non-blocking, so that a FIFO of that name cannot stall the open.
    constexpr int kForReading = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    const char *name = origin.m_name.constData();
    FileStamp link;
    origin.m_file.reset(::openat(origin.folder(), name, kForReading | O_NOFOLLOW));
    if (!origin.m_file.isValid()) {
        if (errno != ELOOP || !FileStamp::ofEntry(origin.folder(), origin.m_name, link) || !S_ISLNK(link.mode))
            return origin;
        origin.m_isLink = true;
        origin.m_file.reset(::openat(origin.folder(), name, kForReading));
    }
    origin.m_openedAt = clockNow();
    if (!origin.m_file.isValid() || !FileStamp::ofOpenFile(origin.descriptor(), origin.m_stamp)) {
        origin.m_file.reset();
        return origin;
    }
    if (origin.m_isLink) {
        // Compared with the file actually opened, so that a link changed
        // after it was looked at cannot slip another owner's file in.
        origin.m_linkOfOtherOwner = link.owner != origin.m_stamp.owner;
        if (!origin.m_linkOfOtherOwner)
            origin.pinTarget();
    }
    return origin;
}

void FileOrigin::pinTarget()
{
    char *resolved = ::realpath(m_encodedPath.constData(), nullptr);
    if (!resolved)
        return;
    const QByteArray target(resolved);
    std::free(resolved);
    split(target, m_targetFolderPath, m_targetName);
    Descriptor targetFolder = openFolder(m_targetFolderPath);
    // The target found by the path again must be the file opened.
    FileStamp there;
    if (targetFolder.isValid() && FileStamp::ofEntry(targetFolder.get(), m_targetName, there)
        && S_ISREG(there.mode) && there.isSameFile(m_stamp))
        m_targetFolder = std::move(targetFolder);
}

int FileOrigin::fileFolder() const
{
    return m_isLink ? m_targetFolder.get() : m_folder.get();
}

bool FileOrigin::isStill(const FileStamp &expected) const
{
    FileStamp now;
    return fileFolder() >= 0 && FileStamp::ofEntry(fileFolder(), fileName(), now) && now.isUnchanged(expected);
}

bool FileOrigin::isStillAtPath(const FileStamp &expected) const
{
    struct stat info;
    if (!m_isLink) {
        // One look down the path, which ends at the name in the folder
        // unless a folder on the way now leads elsewhere.
        return ::lstat(m_encodedPath.constData(), &info) == 0 && stampOf(info).isUnchanged(expected);
    }
    return isStill(expected) && ::stat(m_encodedPath.constData(), &info) == 0 && stampOf(info).isSameFile(m_stamp);
}

bool FileOrigin::read(QByteArray &bytes) const
{
    // Well within what one byte array holds.
    constexpr qint64 kMaxBytes = std::numeric_limits<int>::max() / 2;
    if (!isOpen() || m_stamp.size > kMaxBytes)
        return false;
    bytes.resize(int(m_stamp.size));
    // A file that shrank while it was read is not read whole.
    return readFromStart(descriptor(), bytes.data(), bytes.size()) == bytes.size();
}

bool FileOrigin::readAndKeep(QByteArray &bytes)
{
    m_hasKept = read(bytes);
    m_kept = m_hasKept ? bytes : QByteArray();
    return m_hasKept;
}

bool FileOrigin::holdsWhatWasRead(const FileStamp &now) const
{
    if (!now.isUnchangedSinceRename(m_stamp))
        return false;
    // A write after the stamp was taken gets a later time, unless the file
    // was written within one step of its times before that.
    if (m_openedAt - m_stamp.modified >= kCoarsestTimeStep)
        return true;
    QByteArray bytes;
    return m_hasKept && read(bytes) && bytes == m_kept;
}
