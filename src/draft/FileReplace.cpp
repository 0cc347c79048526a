#include "FileReplace.h"

#include "BackupName.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray folderOf(const QByteArray &path)
{
    const int slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray(slash == 0 ? "/" : ".") : path.left(slash);
}

// The process's file-creation mask, read once: it is not changed while the
// program runs.
mode_t creationMask()
{
    static const mode_t mask = [] {
        const mode_t current = ::umask(0);
        ::umask(current);
        return current;
    }();
    return mask;
}

// A file of the folder that exists only until it is moved to its final name;
// whatever happens to it otherwise, it is removed when this goes.
class TemporaryFile
{
public:
    /// Creates the file in `folder` with permission bits `mode` (as far as the
    /// creation mask lets them through).
    TemporaryFile(const QByteArray &folder, mode_t mode)
    {
        constexpr int kAttempts = 100;
        for (int attempt = 0; attempt < kAttempts && m_fd < 0; ++attempt) {
            m_name = folder + "/.postpark." + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
            m_fd = ::open(m_name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0777);
            if (m_fd < 0 && errno != EEXIST)
                break;
        }
        if (m_fd < 0)
            m_name.clear();
    }
    ~TemporaryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_name.isEmpty())
            ::unlink(m_name.constData());
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    /// Writes `content` whole, gives the file `mode` and the owner of `like`
    /// (when given and allowed) and closes it. False on any failure.
    ///
    /// No sync to disk: file systems write a file's data before a rename that
    /// replaces another file with it takes effect (ext4's auto_da_alloc, and
    /// likewise XFS and Btrfs), and a sync per post made a park of 20,000
    /// posts eight times slower.
    bool fill(const QByteArray &content, mode_t mode, const struct stat *like)
    {
        if (m_fd < 0)
            return false;
        // The owner first: a change of owner clears set-id bits. Only a
        // privileged user may give a file away; otherwise it stays ours.
        static const uid_t user = ::geteuid(); // the program does not change who it runs as
        static const gid_t group = ::getegid();
        const bool chown = like && (like->st_uid != user || like->st_gid != group);
        bool ok = !chown || ::fchown(m_fd, like->st_uid, like->st_gid) == 0 || errno == EPERM;
        // Each status call counts in a batch of thousands of posts: the mode
        // is set again only where the creation left it short.
        const bool chmod = chown || (mode & 07000) != 0 || (mode & creationMask()) != 0;
        ok = ok && (!chmod || ::fchmod(m_fd, mode) == 0) && writeAll(content);
        ok = ::close(m_fd) == 0 && ok;
        m_fd = -1;
        return ok;
    }

    /// Moves the file to `target`, replacing what is there in one step.
    bool moveTo(const QByteArray &target)
    {
        if (m_name.isEmpty() || m_fd >= 0 || ::rename(m_name.constData(), target.constData()) != 0)
            return false;
        m_name.clear();
        return true;
    }

    /// Moves the file to `target` unless a file of that name exists; then it
    /// fails with EEXIST.
    bool moveToUnusedName(const QByteArray &target)
    {
        if (m_name.isEmpty() || m_fd >= 0)
            return false;
        if (::renameat2(AT_FDCWD, m_name.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) {
            m_name.clear();
            return true;
        }
        // File systems that cannot refuse to replace in a rename still refuse
        // to link over a file; this name goes with the object then.
        return errno == EINVAL && ::link(m_name.constData(), target.constData()) == 0;
    }

private:
    bool writeAll(const QByteArray &content)
    {
        qint64 done = 0;
        while (done < content.size()) {
            const ssize_t written = ::write(m_fd, content.constData() + done, size_t(content.size() - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false; // a full disk or a size limit
            done += written;
        }
        return true;
    }

    QByteArray m_name;
    int m_fd = -1;
};

mode_t newFileMode()
{
    return 0666 & ~creationMask();
}

// Fills `copy` with the bytes of `source` (described by `info`), and gives it
// the bits and owner of `source`.
bool fillWithCopy(TemporaryFile &copy, const QByteArray &source, const struct stat &info)
{
    QFile in(QFile::decodeName(source));
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError || bytes.size() != info.st_size)
        return false;
    return copy.fill(bytes, info.st_mode & 07777, &info);
}

// Gives the old file `target` the further name `backup`, which is replaced
// when it exists. The backup shares the old file's data, bits and times.
bool keepBackup(const QByteArray &target, const struct stat &info, const QByteArray &backup)
{
    int linked = ::link(target.constData(), backup.constData());
    if (linked != 0 && errno == EEXIST) {
        if (::unlink(backup.constData()) != 0)
            return false;
        linked = ::link(target.constData(), backup.constData());
    }
    if (linked == 0)
        return true;
    // No second name for the old file here (no hard links, another device, a
    // foreign owner): a copy of it takes the name.
    TemporaryFile copy(folderOf(backup), info.st_mode);
    return fillWithCopy(copy, target, info) && copy.moveTo(backup);
}

// Gives the first free name `<base>.N`, from `number` on, to what `place`
// puts there: `place` never replaces a file and fails with EEXIST when the
// name is taken. 0 when placed, `number` then the one used; else the error of
// the first failure other than a taken name.
template <typename Place>
int placeUnderFreeNumber(const QString &base, BackupNumbers &numbers, int &number, Place place)
{
    for (;; number = numbers.nextFree(base, number)) {
        const bool placed = place(QFile::encodeName(numberedBackupPath(base, number)));
        if (!placed && errno != EEXIST)
            return errno;
        numbers.markTaken(base, number);
        if (placed)
            return 0;
    }
}

// Gives the old file `target` the first free name `<base>.N`. Taken names are
// found by the link itself, which fails for them: no name is tested first,
// and one that appears meanwhile is never replaced. The backup folder is made
// only when the link finds it missing.
bool keepNumberedBackup(const QByteArray &target, const struct stat &info, const QString &base,
                        BackupNumbers &numbers, QString &backupPath)
{
    const QByteArray folder = folderOf(QFile::encodeName(base));
    int number = numbers.firstFree(base);
    const auto linkOld = [&target](const QByteArray &name) {
        return ::link(target.constData(), name.constData()) == 0;
    };
    int error = placeUnderFreeNumber(base, numbers, number, linkOld);
    if (error == ENOENT && makeBackupFolder(QFile::decodeName(folder)))
        error = placeUnderFreeNumber(base, numbers, number, linkOld);
    if (error != 0) {
        // As in keepBackup, a copy where the old file cannot get a second name.
        TemporaryFile copy(folder, info.st_mode);
        const auto moveCopy = [&copy](const QByteArray &name) { return copy.moveToUnusedName(name); };
        error = fillWithCopy(copy, target, info) ? placeUnderFreeNumber(base, numbers, number, moveCopy) : -1;
    }
    backupPath = numberedBackupPath(base, number);
    return error == 0;
}

// The file that writing to `path` must replace: `path` itself, or the file a
// symbolic link leads to; `info` describes it when `exists` comes back true.
// False for a dangling link, which writing would turn into a plain file.
bool resolveTarget(const QByteArray &path, QByteArray &target, struct stat &info, bool &exists)
{
    target = path;
    exists = ::lstat(path.constData(), &info) == 0;
    if (!exists)
        return errno == ENOENT;
    if (!S_ISLNK(info.st_mode))
        return true;
    char *real = ::realpath(path.constData(), nullptr);
    if (!real)
        return false;
    target = real;
    std::free(real);
    exists = ::stat(target.constData(), &info) == 0;
    return exists;
}

// Replaces the file at `path` by `content`; `keep(target, info, backupPath)`
// gives the old, non-empty file `target` its backup and names it.
template <typename Keep>
ReplaceOutcome replaceKeeping(const QString &path, const QByteArray &content, Keep keep)
{
    ReplaceOutcome outcome;
    QByteArray target;
    struct stat old;
    bool exists = false;
    if (!resolveTarget(QFile::encodeName(path), target, old, exists) || (exists && !S_ISREG(old.st_mode)))
        return outcome;

    const mode_t mode = exists ? old.st_mode & 07777 : newFileMode();
    TemporaryFile replacement(folderOf(target), mode);
    if (!replacement.fill(content, mode, exists ? &old : nullptr))
        return outcome;

    const bool backedUp = exists && old.st_size > 0;
    if (backedUp && !keep(target, old, outcome.backupPath)) {
        outcome.result = ReplaceOutcome::BackupFailed;
        return outcome;
    }
    if (!replacement.moveTo(target)) {
        if (backedUp)
            // The file is as it was: no backup of it is due.
            ::unlink(QFile::encodeName(outcome.backupPath).constData());
        return outcome;
    }
    outcome.result = ReplaceOutcome::Replaced;
    return outcome;
}

} // namespace

ReplaceOutcome replaceWithBackup(const QString &path, const QByteArray &content, const QString &backupPath)
{
    const auto keep = [&backupPath](const QByteArray &target, const struct stat &info, QString &kept) {
        kept = backupPath;
        return keepBackup(target, info, QFile::encodeName(backupPath));
    };
    return replaceKeeping(path, content, keep);
}

ReplaceOutcome replaceWithNumberedBackup(const QString &path, const QByteArray &content, const QString &backupBase,
                                         BackupNumbers &numbers)
{
    const auto keep = [&](const QByteArray &target, const struct stat &info, QString &kept) {
        return keepNumberedBackup(target, info, backupBase, numbers, kept);
    };
    return replaceKeeping(path, content, keep);
}

QString renameFailureMessage(const QString &path, const QString &backupPath)
{
    return QStringLiteral(" %1\n　　　　　　↓　　　　　\n %2\nリネーム失敗しました。").arg(path, backupPath);
}
