#include "StateFolderLocks.h"

#include "BackupName.h"
#include "FileOrigin.h"
#include "FileReplace.h"

#include <QFile>
#include <QThread>

#include <cerrno>
#include <map>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long a run waits for another to finish before it is refused: long
// enough for a run that is just ending, short enough for a window that waits.
constexpr int kWaitSteps = 40;
constexpr unsigned long kWaitStepMs = 50;

// The longest holder line read or written.
constexpr int kMaxHolderSize = 512;

// This process and its command line, as the holder of a lock says it.
QByteArray holderLine()
{
    QFile commandLine(QStringLiteral("/proc/self/cmdline"));
    QByteArray command = commandLine.open(QIODevice::ReadOnly) ? commandLine.read(kMaxHolderSize) : QByteArray();
    command.replace('\0', ' ');
    return (QByteArray::number(::getpid()) + ' ' + command.trimmed()).left(kMaxHolderSize - 1) + '\n';
}

// The holder the lock file `lock` names, in the user's words.
QString holderOf(int lock)
{
    char text[kMaxHolderSize];
    const ssize_t got = ::pread(lock, text, sizeof text, 0);
    const QByteArray line = got > 0 ? QByteArray(text, int(got)).split('\n').first() : QByteArray();
    const int space = line.indexOf(' ');
    if (space <= 0)
        return QStringLiteral("ほかの postpark（プロセス不明）");
    return QStringLiteral("ほかの postpark（プロセス %1: %2）")
        .arg(QString::fromUtf8(line.left(space)), QString::fromUtf8(line.mid(space + 1)));
}

// The path of the folder of the file `path`, in the bytes of a path.
QByteArray folderPathOf(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    const int slash = encoded.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : encoded.left(slash);
}

// The folder of the file `path`, opened to work relative to it.
Descriptor folderOf(const QString &path)
{
    return Descriptor(::open(folderPathOf(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

enum class Locking { Locked, Busy, Failed };

// Takes the lock of the open backup folder `backups` once. A lock file
// removed by its holder between the open and the lock is no lock: the one
// now of that name is taken instead, on the next try.
Locking tryLock(int backups, Descriptor &lock)
{
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    lock.reset(::openat(backups, kLockName, O_RDWR | O_CREAT | O_EXCL | kFlags, 0666));
    if (lock.isValid())
        shareLikeFolder(lock.get(), backups);
    else if (errno == EEXIST)
        lock.reset(::openat(backups, kLockName, O_RDWR | kFlags));
    // Another member's lock file, in a folder shared without the group's
    // write bit: it still locks, without a holder this run could write.
    if (!lock.isValid() && errno == EACCES)
        lock.reset(::openat(backups, kLockName, O_RDONLY | kFlags));
    // Gone between the two opens: its holder has just ended.
    if (!lock.isValid() && errno == ENOENT)
        return Locking::Busy;
    FileStamp opened, named;
    if (!lock.isValid() || !FileStamp::ofOpenFile(lock.get(), opened) || !S_ISREG(opened.mode))
        return Locking::Failed;
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? Locking::Busy : Locking::Failed;
    if (!FileStamp::ofEntry(backups, kLockName, named) || !named.isSameFile(opened))
        return Locking::Busy;
    const QByteArray holder = holderLine();
    if (::ftruncate(lock.get(), 0) != 0 || ::pwrite(lock.get(), holder.constData(), size_t(holder.size()), 0) < 0) {
        // The holder is only told, not needed: the lock holds without it.
    }
    return Locking::Locked;
}

} // namespace

StateFolderLocks::~StateFolderLocks()
{
    release();
}

bool StateFolderLocks::lock(const QStringList &posts, BackupPlace place, QString &refusal)
{
    // By the backup folder's path, with one post beside it.
    std::map<QString, QString> folders;
    for (const QString &post : posts)
        folders.emplace(backupFolderOf(post, place), post);
    for (const auto &folder : folders) {
        const Descriptor postFolder = folderOf(folder.second);
        Held held;
        if (postFolder.isValid())
            held.folder = openOrMakeBackupFolder(postFolder.get(), place);
        Locking locking = Locking::Failed;
        for (int step = 0; held.folder.isValid(); ++step) {
            locking = tryLock(held.folder.get(), held.lock);
            if (locking != Locking::Busy || step == kWaitSteps)
                break;
            QThread::msleep(kWaitStepMs);
        }
        // A folder this run cannot write into gets no lock: its posts get no
        // backup either, and the batch names them as it comes to them.
        if (locking == Locking::Failed)
            continue;
        if (locking == Locking::Busy) {
            refusal = QStringLiteral("%1が %2 に書き込んでいるため、何も書き換えていません。終わってからやり直してください")
                          .arg(holderOf(held.lock.get()), folder.first);
            release();
            return false;
        }
        // The one writer now: what a killed run left here is this run's to
        // remove, whether or not a post of the folder is written.
        removeLeftOverTemporaries(postFolder.get(), folderPathOf(folder.second));
        removeLeftOverTemporaries(held.folder.get(), QFile::encodeName(folder.first));
        m_held.push_back(std::move(held));
    }
    return true;
}

void StateFolderLocks::release()
{
    // Removed while still held: a run that opened it meanwhile finds its
    // name gone once it gets the lock, and takes the new one.
    for (Held &held : m_held)
        ::unlinkat(held.folder.get(), kLockName, 0);
    m_held.clear();
}
