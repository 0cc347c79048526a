#include "FileReplace.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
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

// A file of the folder that exists only until it is moved to its final name;
// whatever happens to it otherwise, it is removed when this goes.
class TemporaryFile
{
public:
    explicit TemporaryFile(const QByteArray &folder)
        : m_name(folder + "/.postpark.XXXXXX")
    {
        m_fd = ::mkostemp(m_name.data(), O_CLOEXEC);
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
    /// (when given and allowed) and flushes it to disk. False on any failure.
    bool fill(const QByteArray &content, mode_t mode, const struct stat *like)
    {
        if (m_fd < 0)
            return false;
        // The owner first: a change of owner clears set-id bits. Only a
        // privileged user may give a file away; otherwise it stays ours.
        bool ok = !like || ::fchown(m_fd, like->st_uid, like->st_gid) == 0 || errno == EPERM;
        ok = ok && ::fchmod(m_fd, mode) == 0 && writeAll(content) && ::fdatasync(m_fd) == 0;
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
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A copy of `source` under `backup`, for file systems where the old file
// cannot get a second name (no hard links, another device, a foreign owner).
bool copyToBackup(const QByteArray &source, const struct stat &info, const QByteArray &backup)
{
    QFile in(QFile::decodeName(source));
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError || bytes.size() != info.st_size)
        return false;
    TemporaryFile copy(folderOf(backup));
    return copy.fill(bytes, info.st_mode & 07777, &info) && copy.moveTo(backup);
}

// Gives the old file `target` the further name `backup`, which is replaced
// when it exists. The backup shares the old file's data, bits and times.
bool keepBackup(const QByteArray &target, const struct stat &info, const QByteArray &backup)
{
    struct stat existing;
    if (::lstat(backup.constData(), &existing) == 0 && ::unlink(backup.constData()) != 0)
        return false;
    if (::link(target.constData(), backup.constData()) == 0)
        return true;
    return errno != EEXIST && errno != ENOENT && copyToBackup(target, info, backup);
}

} // namespace

ReplaceOutcome replaceWithBackup(const QString &path, const QByteArray &content, const QString &backupPath)
{
    ReplaceOutcome outcome;
    const QFileInfo pathInfo(path);
    const QString canonical = pathInfo.canonicalFilePath();
    if (canonical.isEmpty() && pathInfo.isSymLink())
        return outcome; // a dangling link: writing would turn it into a plain file
    const QByteArray target = QFile::encodeName(canonical.isEmpty() ? pathInfo.absoluteFilePath() : canonical);

    struct stat old;
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        return outcome;

    TemporaryFile replacement(folderOf(target));
    if (!replacement.fill(content, exists ? old.st_mode & 07777 : newFileMode(), exists ? &old : nullptr))
        return outcome;

    const bool backedUp = exists && old.st_size > 0;
    const QByteArray backup = QFile::encodeName(backupPath);
    if (backedUp) {
        outcome.backupPath = backupPath;
        if (!keepBackup(target, old, backup)) {
            outcome.result = ReplaceOutcome::BackupFailed;
            return outcome;
        }
    }
    if (!replacement.moveTo(target)) {
        if (backedUp)
            ::unlink(backup.constData()); // the file is as it was: no backup of it is due
        return outcome;
    }
    outcome.result = ReplaceOutcome::Replaced;
    return outcome;
}
