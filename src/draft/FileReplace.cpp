#include "FileReplace.h"

#include "BackupName.h"
#include "Descriptor.h"
#include "FileOrigin.h"
#include "SwapBack.h"
#include "WholeFileIo.h"

#include <QByteArray>
#include <QFile>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <QVector>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

const QByteArray kTemporaryPrefix(".postpark.");
const char kAccessAcl[] = "system.posix_acl_access";

// Whether a failure to copy the extended attribute `name` may be passed over:
// where the file system holds no such attributes, or for a label the user may
// not set (security.*, trusted.*). Never for an access rule (system.*, the
// ACLs): without it the mode bits, which hold an ACL's mask, would give the
// group more than before.
bool mayGoWithout(const char *name, int error)
{
    if (error == ENOTSUP)
        return true;
    return (error == EPERM || error == EACCES) && qstrncmp(name, "system.", 7) != 0;
}

// The names of the extended attributes of the open file `fd`, each ended by a
// zero byte; empty where the file system holds none.
bool listAttributes(int fd, QByteArray &names)
{
    names.resize(1024); // mostly one call finds the list empty
    for (;;) {
        const ssize_t length = ::flistxattr(fd, names.data(), size_t(names.size()));
        if (length >= 0) {
            names.resize(int(length));
            return true;
        }
        if (errno == ENOTSUP) {
            names.clear();
            return true;
        }
        const ssize_t needed = errno == ERANGE ? ::flistxattr(fd, nullptr, 0) : -1;
        if (needed < 0)
            return false;
        names.resize(int(needed) + 1); // the list may grow meanwhile: tried again
    }
}

// Gives the open file `to` the extended attributes of the open file `from`,
// ACLs included, and takes away an access ACL that `to` inherited from its
// folder's default ACL when `from` has none. False when one that matters could
// not be copied.
bool copyAttributes(int from, int to)
{
    QByteArray names;
    if (!listAttributes(from, names))
        return false;
    bool hasAccessAcl = false;
    QByteArray value;
    for (const char *name = names.constData(); name < names.constData() + names.size(); name += qstrlen(name) + 1) {
        hasAccessAcl = hasAccessAcl || qstrcmp(name, kAccessAcl) == 0;
        value.resize(65536); // the largest value a file system takes
        const ssize_t length = ::fgetxattr(from, name, value.data(), size_t(value.size()));
        const bool copied = length >= 0 && ::fsetxattr(to, name, value.constData(), size_t(length), 0) == 0;
        if (!copied && errno != ENODATA && !mayGoWithout(name, errno))
            return false;
    }
    // A probe first: taking away an ACL that is not there still costs a
    // journal entry on some file systems, and mostly there is none.
    if (hasAccessAcl || ::fgetxattr(to, kAccessAcl, nullptr, 0) < 0)
        return hasAccessAcl || errno == ENODATA || errno == ENOTSUP;
    return ::fremovexattr(to, kAccessAcl) == 0;
}

// Whether a file made by O_TMPFILE, which has no name until it is complete,
// can be given one: through its entry in /proc/self/fd, which needs no
// capability.
bool canNameUnnamedFiles()
{
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

// A temporary's name holds the process that made it, which tells a left-over
// from one in use, and a random part of exactly kRandomDigits lower-case hex
// digits: a shape no user gives a file of their own by chance.
constexpr int kRandomDigits = 16;

QByteArray newTemporaryName()
{
    static const QByteArray process = QByteArray::number(::getpid()); // the program does not fork and go on
    const QByteArray random = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    return kTemporaryPrefix + process + '.' + random.rightJustified(kRandomDigits, '0');
}

// The process whose temporary name is `name`, as newTemporaryName makes it;
// 0 for any other name.
pid_t processOfTemporaryName(const char *name)
{
    if (qstrncmp(name, kTemporaryPrefix.constData(), uint(kTemporaryPrefix.size())) != 0)
        return 0;
    const char *process = name + kTemporaryPrefix.size();
    if (*process < '1' || *process > '9')
        return 0;
    char *end = nullptr;
    const long id = std::strtol(process, &end, 10);
    if (*end != '.' || id <= 0 || id != pid_t(id))
        return 0;
    const char *random = end + 1;
    for (int i = 0; i < kRandomDigits; ++i) {
        const char c = random[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return 0;
    }
    return random[kRandomDigits] == '\0' ? pid_t(id) : 0;
}

// Whether the entry `name` of the open folder `folder` is a temporary that a
// run which is gone (killed, or crashed) left behind: a name of the shape
// above, of a process that no longer runs, for a regular file of this user.
// Anything else is someone's file and stays.
bool isLeftOver(int folder, const char *name)
{
    const pid_t process = processOfTemporaryName(name);
    if (process == 0 || !(::kill(process, 0) != 0 && errno == ESRCH))
        return false;
    struct stat info;
    return ::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)
           && info.st_uid == ::geteuid();
}

// Whether the folder at `path` is seen for the first time in this run. A run
// that goes on never leaves a temporary behind, so one look at a folder a run
// is enough. By path: a folder's inode may be reused for another one.
bool isFirstVisit(const QByteArray &path)
{
    static QMutex mutex;
    static QSet<QByteArray> visited;
    const QMutexLocker lock(&mutex);
    if (visited.contains(path))
        return false;
    visited.insert(path);
    return true;
}

} // namespace

void removeLeftOverTemporaries(int folder, const QByteArray &path)
{
    if (!isFirstVisit(path))
        return;
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *entries = listing < 0 ? nullptr : ::fdopendir(listing);
    if (!entries) {
        if (listing >= 0)
            ::close(listing);
        return;
    }
    while (const dirent *entry = ::readdir(entries)) {
        const bool file = entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN;
        if (file && isLeftOver(folder, entry->d_name))
            ::unlinkat(folder, entry->d_name, 0); // a folder of that name stays: this removes none
    }
    ::closedir(entries);
}

namespace {

// A new file in an open folder that gets its final name only when it is
// complete: one without any name (O_TMPFILE), or one named
// ".postpark.<process>.<random>", removed when this goes unless it was moved
// to its final name; what a killed run leaves of those, the next run that
// writes into the folder removes.
class TemporaryFile
{
public:
    enum Kind {
        NamelessWherePossible, // nothing to clean up after a kill, where the file system allows
        Named,                 // one journalled step less on ext4 where it replaces a file
    };

    /// Creates the file in `folder` with the permission bits of `mode` (as
    /// far as the creation mask lets them through).
    TemporaryFile(int folder, quint32 mode, Kind kind)
        : m_folder(folder)
    {
        const mode_t bits = mode & 0777;
        if (kind == NamelessWherePossible && canNameUnnamedFiles()) {
            m_fd.reset(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, bits));
            if (m_fd.isValid())
                return;
        }
        constexpr int kAttempts = 100;
        for (int attempt = 0; attempt < kAttempts && !m_fd.isValid(); ++attempt) {
            m_name = newTemporaryName();
            m_fd.reset(::openat(folder, m_name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, bits));
            if (!m_fd.isValid() && errno != EEXIST)
                break;
        }
        if (!m_fd.isValid())
            m_name.clear();
    }
    ~TemporaryFile()
    {
        if (!m_name.isEmpty())
            ::unlinkat(m_folder, m_name.constData(), 0);
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    enum Fill { Filled, Failed, OwnerNotKept };

    /// Writes `content` whole and gives the file the owner and group, the
    /// extended attributes and the permission bits of the file read as
    /// `like`; a backup copy also gets its modification time, and the owner
    /// only where it may be given.
    ///
    /// No sync to disk for a post: a sync per post made a park of 20,000
    /// posts eight times slower. Its data is only sent on its way to the
    /// disk, which puts it there before the swap that puts it in place takes
    /// effect: what ext4 (auto_da_alloc) and Btrfs do of themselves for a
    /// rename that replaces a file, but not for a swap. Backup copies are
    /// rare and replace nothing: they are synced.
    Fill fill(const QByteArray &content, const FileOrigin &like, bool isBackup)
    {
        const int fd = m_fd.get();
        FileStamp &made = m_made;
        if (fd < 0 || !FileStamp::ofOpenFile(fd, made))
            return Failed;
        const FileStamp &old = like.stamp();
        // The owner first: a change of owner clears set-id bits. Only a
        // privileged user may give a file away.
        bool chown = made.owner != old.owner || made.group != old.group;
        if (chown && ::fchown(fd, old.owner, old.group) != 0) {
            if (errno != EPERM || !isBackup)
                return errno == EPERM ? OwnerNotKept : Failed;
            chown = false;
        }
        const mode_t mode = old.mode & 07777;
        bool ok = writeAll(fd, content) && copyAttributes(like.descriptor(), fd)
                  && ((!chown && (made.mode & 07777) == mode) || ::fchmod(fd, mode) == 0);
        if (ok && isBackup) {
            const struct timespec times[2] = {{0, UTIME_OMIT},
                                              {time_t(old.modified / 1000000000), long(old.modified % 1000000000)}};
            // A copy, unlike a second name, is new data: on disk before the
            // post is replaced, so that a power cut cannot take both.
            ok = ::futimens(fd, times) == 0 && ::fsync(fd) == 0;
        } else if (ok) {
            ok = ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0 || errno == ENOSYS || errno == EINVAL;
        }
        // A named file is closed here, where a late write error still shows;
        // one without a name needs its descriptor to get one.
        if (!m_name.isEmpty())
            ok = ::close(m_fd.release()) == 0 && ok;
        return ok ? Filled : Failed;
    }

    /// Which file this is: its device and inode, once filled.
    const FileStamp &made() const { return m_made; }

    /// The file's stamp now, once filled: its modification time as the
    /// writes left it.
    bool stampNow(FileStamp &stamp) const
    {
        return m_fd.isValid() ? FileStamp::ofOpenFile(m_fd.get(), stamp)
                              : FileStamp::ofEntry(m_folder, m_name, stamp) && S_ISREG(stamp.mode);
    }

    enum Swap {
        Swapped,      // the file named `name` now has this one's temporary name
        CannotSwap,   // the file system cannot swap two names
        NameGone,     // there is no file named `name`
        SwapFailed,
    };

    /// Swaps the complete file with the one named `name` in its folder, in
    /// one step. The file that came out then has this one's temporary name,
    /// given in `cameOut`, and is the caller's: this no longer removes it.
    Swap swapWith(const QByteArray &name, QByteArray &cameOut)
    {
        if (isUnnamed() && !giveTemporaryName())
            return SwapFailed;
        if (m_name.isEmpty())
            return SwapFailed;
        if (::renameat2(m_folder, m_name.constData(), m_folder, name.constData(), RENAME_EXCHANGE) != 0) {
            if (errno == EINVAL || errno == ENOSYS)
                return CannotSwap;
            FileStamp own;
            return errno == ENOENT && FileStamp::ofEntry(m_folder, m_name, own) ? NameGone : SwapFailed;
        }
        cameOut = m_name;
        m_name.clear();
        return Swapped;
    }

    /// Gives the complete file the name `name` in its folder, replacing what
    /// is there in one step.
    bool moveTo(const QByteArray &name)
    {
        // Only a rename replaces in one step, and it moves a name.
        if (isUnnamed() && !giveTemporaryName())
            return false;
        if (m_name.isEmpty() || ::renameat(m_folder, m_name.constData(), m_folder, name.constData()) != 0)
            return false;
        m_name.clear();
        return true;
    }

    /// Gives the complete file the name `name` in its folder unless a file of
    /// that name exists; then it fails with EEXIST.
    bool moveToUnusedName(const QByteArray &name)
    {
        if (isUnnamed()) {
            if (::linkat(AT_FDCWD, ownEntry().constData(), m_folder, name.constData(), AT_SYMLINK_FOLLOW) != 0)
                return false;
            m_fd.reset();
            return true;
        }
        if (m_name.isEmpty())
            return false;
        if (::renameat2(m_folder, m_name.constData(), m_folder, name.constData(), RENAME_NOREPLACE) == 0) {
            m_name.clear();
            return true;
        }
        // File systems that cannot refuse to replace in a rename still refuse
        // to link over a file; this name goes with the object then.
        return errno == EINVAL && ::linkat(m_folder, m_name.constData(), m_folder, name.constData(), 0) == 0;
    }

private:
    bool isUnnamed() const { return m_fd.isValid() && m_name.isEmpty(); }

    QByteArray ownEntry() const { return "/proc/self/fd/" + QByteArray::number(m_fd.get()); }

    bool giveTemporaryName()
    {
        constexpr int kAttempts = 100;
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            const QByteArray name = newTemporaryName();
            if (::linkat(AT_FDCWD, ownEntry().constData(), m_folder, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
                m_name = name;
                m_fd.reset();
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    int m_folder;
    Descriptor m_fd;
    QByteArray m_name;
    FileStamp m_made;
};

// Fills `copy` with the bytes of the file read as `file`, with its owner
// where it may be given, its bits, attributes and modification time.
bool fillWithCopy(TemporaryFile &copy, const FileOrigin &file)
{
    QByteArray bytes;
    return file.read(bytes) && copy.fill(bytes, file, true) == TemporaryFile::Filled;
}

// Puts the names in the open folder `folder` on disk: a backup copy's name
// would otherwise wait for the file system's next commit, which may come after
// the post's rename on another file system.
bool syncFolder(int folder)
{
    const Descriptor listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return listing.isValid() && ::fsync(listing.get()) == 0;
}

} // namespace

Descriptor openBackupFolder(int folder, BackupPlace place)
{
    constexpr int kFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    const char *const name = backupFolderName(place);
    Descriptor backups(::openat(folder, name, kFlags | O_NOFOLLOW));
    if (backups.isValid() || errno != ENOTDIR)
        return backups;
    FileStamp link, target;
    if (!FileStamp::ofEntry(folder, name, link) || !S_ISLNK(link.mode)) {
        errno = ENOTDIR;
        return backups;
    }
    // A link planted by another user, in a folder others may write in,
    // must not lead this run's backups and journal into that user's hands.
    FileStamp parent;
    backups.reset(::openat(folder, name, kFlags));
    if (backups.isValid()
        && (!FileStamp::ofOpenFile(backups.get(), target) || !FileStamp::ofOpenFile(folder, parent)
            || target.owner != link.owner || (target.owner != ::geteuid() && target.owner != parent.owner))) {
        backups.reset();
        errno = EPERM;
    }
    return backups;
}

void shareLikeFolder(int made, int folder)
{
    FileStamp parent, stamp;
    if (!FileStamp::ofOpenFile(folder, parent) || !(parent.mode & S_IWGRP) || !FileStamp::ofOpenFile(made, stamp))
        return;
    // Failures leave the file as the creation mask made it: the member's
    // own, as on a site nobody shares.
    if (stamp.group != parent.group && ::fchown(made, uid_t(-1), parent.group) != 0)
        return;
    const mode_t inherited = S_ISDIR(stamp.mode) ? (parent.mode & S_ISGID) : 0;
    if (::fchmod(made, (stamp.mode & 07777) | S_IWGRP | inherited) != 0) {
        // A file system without modes: the file is everyone's anyway.
    }
}

namespace {

// Puts the ignore file into the hidden backup folder `backups` just made, so
// that adding the site's every file to version control leaves the backups
// out. Without it the backups are still kept: it is no reason to fail.
void writeBackupIgnoreFile(int backups)
{
    const Descriptor ignore(::openat(backups, kBackupIgnoreFileName,
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (ignore.isValid()) {
        writeAll(ignore.get(), QByteArray(kBackupIgnoreContent));
        shareLikeFolder(ignore.get(), backups);
    }
}

// Makes the backup folder of `place` in the open folder `folder` and opens
// it, shared as that folder is (see shareLikeFolder). Made by the superuser,
// it gets the owner and group of the folder it is in, so that the user whose
// site it is can still write backups into it.
Descriptor makeBackupFolder(int folder, BackupPlace place)
{
    const char *const name = backupFolderName(place);
    if (::mkdirat(folder, name, 0777) != 0)
        return errno == EEXIST ? openBackupFolder(folder, place) : Descriptor();
    const Descriptor made(::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (made.isValid())
        shareLikeFolder(made.get(), folder);
    if (made.isValid() && place == BackupPlace::DotFolder)
        writeBackupIgnoreFile(made.get());
    if (::geteuid() == 0) {
        FileStamp parent;
        if (made.isValid() && FileStamp::ofOpenFile(folder, parent)) {
            if (::fchown(made.get(), parent.owner, parent.group) != 0) {
                // A file system without owners: the folder is everyone's anyway.
            }
            if (place == BackupPlace::DotFolder
                && ::fchownat(made.get(), kBackupIgnoreFileName, parent.owner, parent.group, AT_SYMLINK_NOFOLLOW) != 0) {
                // Likewise.
            }
        }
    }
    return openBackupFolder(folder, place);
}

} // namespace

Descriptor openOrMakeBackupFolder(int folder, BackupPlace place)
{
    Descriptor backups = openBackupFolder(folder, place);
    if (!backups.isValid() && errno == ENOENT)
        backups = makeBackupFolder(folder, place);
    return backups;
}

namespace {

// What a backup step made: a second name of the old file or a copy of it,
// in an open folder; removed again when the replace does not go on.
struct KeptBackup
{
    Descriptor ownFolder; // the backup folder, when it was opened for this
    int folder = -1;
    QByteArray name;
    bool isLink = false;

    void remove()
    {
        if (!name.isEmpty())
            ::unlinkat(folder, name.constData(), 0);
        name.clear();
    }
};

ReplaceOutcome::Result backupResult(int error)
{
    if (error == 0)
        return ReplaceOutcome::Replaced;
    return error == ENAMETOOLONG ? ReplaceOutcome::NameTooLong : ReplaceOutcome::BackupFailed;
}

// Keeps the old file read as `file` in the open folder `kept.folder`: as a
// second name, given by `link()`, unless the file has one already (a backup
// that shared the file with another name would change with it); else as a
// copy (no hard links, another device, a foreign owner), put in place by
// `place(copy)`. Both return 0 or the error; `placedName()` is then the name
// they gave. A copy whose name cannot be put on disk is removed again.
template <typename Link, typename Place, typename Name>
int keepLinkOrCopy(const FileOrigin &file, KeptBackup &kept, Link link, Place place, Name placedName)
{
    int error = -1;
    if (file.stamp().links == 1) {
        error = link();
        kept.isLink = error == 0;
    }
    if (error != 0 && error != ENAMETOOLONG) {
        TemporaryFile copy(kept.folder, file.stamp().mode, TemporaryFile::NamelessWherePossible);
        error = fillWithCopy(copy, file) ? place(copy) : -1;
        if (error == 0 && !syncFolder(kept.folder)) {
            ::unlinkat(kept.folder, placedName().constData(), 0);
            error = -1;
        }
    }
    if (error == 0)
        kept.name = placedName();
    return error;
}

// Gives the old file read as `file` the further name `name` in the open
// folder `folder`, which is replaced when it exists.
ReplaceOutcome::Result keepBackupAs(const FileOrigin &file, int folder, const QByteArray &name, KeptBackup &kept)
{
    kept.folder = folder;
    const auto linkOld = [&] {
        return ::linkat(file.fileFolder(), file.fileName().constData(), kept.folder, name.constData(), 0) == 0;
    };
    const auto link = [&] {
        if (linkOld() || (errno == EEXIST && ::unlinkat(kept.folder, name.constData(), 0) == 0 && linkOld()))
            return 0;
        return errno;
    };
    const auto place = [&](TemporaryFile &copy) { return copy.moveTo(name) ? 0 : errno; };
    return backupResult(keepLinkOrCopy(file, kept, link, place, [&] { return name; }));
}

// Gives the first free name `<base>.N`, from `number` on, to what `place`
// puts there: `place(N)` never replaces a file and fails with EEXIST when the
// name is taken. 0 when placed, `number` then the one used; else the error of
// the first failure other than a taken name.
template <typename Place>
int placeUnderFreeNumber(const QString &base, BackupNumbers &numbers, int &number, Place place)
{
    for (;; number = numbers.nextFree(base, number)) {
        const bool placed = place(number);
        if (!placed && errno != EEXIST)
            return errno;
        numbers.markTaken(base, number);
        if (placed)
            return 0;
    }
}

// Opens the backup folder of `place` in the folder of the file read as
// `file` into `kept`, made when it is found missing.
void openBackupFolderInto(const FileOrigin &file, BackupPlace place, KeptBackup &kept)
{
    kept.ownFolder = openOrMakeBackupFolder(file.folder(), place);
    kept.folder = kept.ownFolder.get();
}

// Gives the old file read as `file` the first free name `<name>.bak.N` in the
// backup folder beside it. Taken names are found by the link itself, which
// fails for them: no name is tested first, and one that appears meanwhile is
// never replaced. The backup folder is made only when it is found missing.
ReplaceOutcome::Result keepNumberedBackup(const FileOrigin &file, BackupNumbers &numbers, QString &backupPath,
                                          KeptBackup &kept)
{
    const BackupPlace place = numbers.place();
    const QString base = backupBaseOf(file.path(), place);
    int number = numbers.firstFree(base);
    openBackupFolderInto(file, place, kept);
    const auto nameOf = [&file](int n) { return numberedBackupName(file.name(), n); };
    int error = -1;
    if (kept.folder >= 0) {
        removeLeftOverTemporaries(kept.folder, file.folderPath() + '/' + backupFolderName(place));
        const auto linkOld = [&](int n) {
            return ::linkat(file.fileFolder(), file.fileName().constData(), kept.folder, nameOf(n).constData(), 0) == 0;
        };
        const auto link = [&] { return placeUnderFreeNumber(base, numbers, number, linkOld); };
        const auto place = [&](TemporaryFile &copy) {
            const auto moveCopy = [&](int n) { return copy.moveToUnusedName(nameOf(n)); };
            return placeUnderFreeNumber(base, numbers, number, moveCopy);
        };
        error = keepLinkOrCopy(file, kept, link, place, [&] { return nameOf(number); });
    }
    backupPath = numberedBackupPath(base, number);
    return backupResult(error);
}

// Puts the complete `replacement` of the file read as `file`, holding
// `content`, in its place, after the last check. Checking sooner or more
// often cannot close the moment before the replace: the two are swapped, and
// the swap undone (see swapBack) unless the file that came out holds what was
// read and no program is writing into it. Where the file system cannot swap,
// the replacement is renamed over the file. Replaced, ChangedSinceRead or
// WriteFailed.
ReplaceOutcome::Result putInPlace(TemporaryFile &replacement, const FileOrigin &file, const QByteArray &content,
                                  const ReplaceMomentHook &atMoment)
{
    if (atMoment)
        atMoment(ReplaceMoment::BeforeSwap);
    QByteArray outName;
    switch (replacement.swapWith(file.fileName(), outName)) {
    case TemporaryFile::Swapped:
        break;
    case TemporaryFile::CannotSwap:
        return replacement.moveTo(file.fileName()) ? ReplaceOutcome::Replaced : ReplaceOutcome::WriteFailed;
    case TemporaryFile::NameGone:
        return ReplaceOutcome::ChangedSinceRead;
    case TemporaryFile::SwapFailed:
        return ReplaceOutcome::WriteFailed;
    }
    const int folder = file.fileFolder();
    const auto afterSwap = [&atMoment] {
        if (atMoment)
            atMoment(ReplaceMoment::AfterSwap);
    };
    afterSwap();
    FileStamp out;
    // Should another program have taken the name away, what it held is no
    // longer this one's to look after.
    if (!FileStamp::ofEntry(folder, outName, out))
        return ReplaceOutcome::Replaced;
    if (file.holdsWhatWasRead(out) && !isOpenForWriting(file.descriptor())) {
        // Its backup keeps it; an empty file needs none.
        ::unlinkat(folder, outName.constData(), 0);
        return ReplaceOutcome::Replaced;
    }
    swapBack(folder, file.fileName(), outName, out, replacement.made(), content, afterSwap);
    return ReplaceOutcome::ChangedSinceRead;
}

// The first checks of a replace, and of its forecast: false, with `outcome`
// saying why, when the file read is not one that may be replaced.
bool mayBeReplaced(const FileOrigin &file, ReplaceOutcome &outcome)
{
    if (!file.isOpen() || !S_ISREG(file.stamp().mode))
        return false;
    if (file.isLinkOfOtherOwner()) {
        outcome.result = ReplaceOutcome::LinkOfOtherOwner;
        return false;
    }
    return true;
}

// Replaces the file read as `file` by `content`, written to a temporary of
// `kind`; `keep(kept, backupPath)` gives the old, non-empty file its backup
// and names it.
template <typename Keep>
ReplaceOutcome replaceKeeping(const FileOrigin &file, const QByteArray &content, TemporaryFile::Kind kind,
                              const ReplaceMomentHook &atMoment, Keep keep, const BeforeSwapNotice &beforeSwap = {})
{
    ReplaceOutcome outcome;
    if (!mayBeReplaced(file, outcome))
        return outcome;
    const auto changed = [&outcome](KeptBackup &kept) {
        kept.remove();
        outcome.backupPath.clear();
        outcome.result = ReplaceOutcome::ChangedSinceRead;
        return outcome;
    };
    KeptBackup kept;
    if (file.fileFolder() < 0)
        return changed(kept); // a link that led elsewhere by the time it was resolved

    removeLeftOverTemporaries(file.fileFolder(), file.fileFolderPath());
    TemporaryFile replacement(file.fileFolder(), file.stamp().mode, kind);
    switch (replacement.fill(content, file, false)) {
    case TemporaryFile::Filled:
        break;
    case TemporaryFile::OwnerNotKept:
        outcome.result = ReplaceOutcome::OwnerNotKept;
        return outcome;
    case TemporaryFile::Failed:
        return outcome;
    }

    if (atMoment)
        atMoment(ReplaceMoment::BeforeBackup);
    FileStamp expected = file.stamp();
    if (!file.isStill(expected))
        return changed(kept);
    if (expected.size > 0) {
        outcome.result = keep(kept, outcome.backupPath);
        if (outcome.result != ReplaceOutcome::Replaced)
            return outcome;
        // The new name changed the file's change time; what else changes it
        // also changes its size or modification time, or is no loss.
        if (kept.isLink)
            expected.changed = -1;
    }

    if (atMoment)
        atMoment(ReplaceMoment::BeforeRename);
    if (!file.isStillAtPath(expected))
        return changed(kept);
    FileStamp newFile;
    if (beforeSwap && (!replacement.stampNow(newFile) || !beforeSwap(outcome.backupPath, newFile))) {
        kept.remove();
        outcome.backupPath.clear();
        outcome.result = ReplaceOutcome::WriteFailed;
        return outcome;
    }
    outcome.result = putInPlace(replacement, file, content, atMoment);
    if (outcome.result == ReplaceOutcome::ChangedSinceRead)
        return changed(kept);
    if (outcome.result != ReplaceOutcome::Replaced)
        kept.remove(); // the file is as it was: no backup of it is due
    return outcome;
}

} // namespace

ReplaceOutcome replaceWithBackup(const FileOrigin &file, const QByteArray &content, const QString &backupName,
                                 const ReplaceMomentHook &atMoment)
{
    const auto keep = [&](KeptBackup &kept, QString &backupPath) {
        const QString &path = file.path();
        backupPath = path.left(path.lastIndexOf(QLatin1Char('/')) + 1) + backupName;
        return keepBackupAs(file, file.folder(), QFile::encodeName(backupName), kept);
    };
    return replaceKeeping(file, content, TemporaryFile::NamelessWherePossible, atMoment, keep);
}

ReplaceOutcome replaceWithSavedBackup(const FileOrigin &file, const QByteArray &content, BackupPlace place)
{
    if (place == BackupPlace::Bak)
        return replaceWithBackup(file, content, QFile::decodeName(file.name()) + QLatin1String(".bak"));
    const auto keep = [&](KeptBackup &kept, QString &backupPath) {
        backupPath = savedBackupPathOf(file.path(), place);
        openBackupFolderInto(file, place, kept);
        if (kept.folder < 0)
            return ReplaceOutcome::BackupFailed;
        return keepBackupAs(file, kept.folder, file.name() + ".bak", kept);
    };
    return replaceKeeping(file, content, TemporaryFile::NamelessWherePossible, {}, keep);
}

ReplaceOutcome replaceWithNumberedBackup(const FileOrigin &file, const QByteArray &content, BackupNumbers &numbers,
                                         const ReplaceMomentHook &atMoment, const BeforeSwapNotice &beforeSwap)
{
    const auto keep = [&](KeptBackup &kept, QString &backupPath) {
        return keepNumberedBackup(file, numbers, backupPath, kept);
    };
    // A park writes thousands of posts: the extra link that puts a nameless
    // file in place made it a tenth slower. A park cleans up after one that
    // was killed instead.
    return replaceKeeping(file, content, TemporaryFile::Named, atMoment, keep, beforeSwap);
}

namespace {

// Whether this process may make and remove names in the open folder
// `folder`, judged by its effective ids and capabilities as the calls that
// would do it are.
bool mayWriteIn(int folder)
{
    return ::faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) == 0;
}

// Whether this process holds CAP_CHOWN, which gives a file to anyone.
bool mayGiveFilesAway()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    // The C library has no wrapper for this call without libcap.
    return ::syscall(SYS_capget, &header, data) == 0 && (data[0].effective & (1u << CAP_CHOWN)) != 0;
}

// Whether a file this process makes in the open folder `folder` can be given
// the owner and group of `old`, as TemporaryFile::fill gives them: it gets
// this process's user, and its group or the folder's (set-group-id folder).
bool mayKeepOwner(const FileStamp &old, int folder)
{
    FileStamp folderStamp;
    if (!FileStamp::ofOpenFile(folder, folderStamp))
        return false;
    const gid_t madeGroup = (folderStamp.mode & S_ISGID) ? folderStamp.group : ::getegid();
    if (old.owner == ::geteuid() && (old.group == madeGroup || old.group == ::getegid()))
        return true;
    if (mayGiveFilesAway())
        return true;
    if (old.owner != ::geteuid())
        return false;
    // Its owner may give a file any group of its own.
    const int count = ::getgroups(0, nullptr);
    QVector<gid_t> groups(qMax(count, 0));
    return count > 0 && ::getgroups(count, groups.data()) == count && groups.contains(gid_t(old.group));
}

// The first number N whose name `<name>.bak.N` is not taken in the open
// backup folder `backups`, as the links of a replace find it.
int firstUntakenBackupNumber(int backups, const QByteArray &name)
{
    int number = 1;
    struct stat info;
    while (::fstatat(backups, numberedBackupName(name, number).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        ++number;
    return number;
}

} // namespace

ReplaceOutcome foreseeNumberedReplace(const FileOrigin &file, BackupPlace place)
{
    ReplaceOutcome outcome;
    if (!mayBeReplaced(file, outcome))
        return outcome;
    if (file.fileFolder() < 0) {
        outcome.result = ReplaceOutcome::ChangedSinceRead;
        return outcome;
    }
    // The steps of replaceKeeping, in its order: the new file beside the
    // old one, its owner, then the backup.
    if (!mayWriteIn(file.fileFolder()))
        return outcome;
    if (!mayKeepOwner(file.stamp(), file.fileFolder())) {
        outcome.result = ReplaceOutcome::OwnerNotKept;
        return outcome;
    }
    outcome.result = ReplaceOutcome::Replaced;
    if (file.stamp().size == 0)
        return outcome;
    const QString base = backupBaseOf(file.path(), place);
    const Descriptor backups = openBackupFolder(file.folder(), place);
    const bool missing = !backups.isValid() && errno == ENOENT;
    const int number = backups.isValid() ? firstUntakenBackupNumber(backups.get(), file.name()) : 1;
    outcome.backupPath = numberedBackupPath(base, number);
    if (backups.isValid() ? !mayWriteIn(backups.get()) : !(missing && mayWriteIn(file.folder()))) {
        outcome.result = ReplaceOutcome::BackupFailed;
        return outcome;
    }
    // A folder made for the backup allows the names its parent does.
    const long longest = ::fpathconf(backups.isValid() ? backups.get() : file.folder(), _PC_NAME_MAX);
    if (longest > 0 && numberedBackupName(file.name(), number).size() > longest)
        outcome.result = ReplaceOutcome::NameTooLong;
    return outcome;
}

QString renameFailureMessage(const QString &path, const QString &backupPath)
{
    return QStringLiteral(" %1\n　　　　　　↓　　　　　\n %2\nリネーム失敗しました。").arg(path, backupPath);
}

void failWritesPastSizeLimit()
{
    std::signal(SIGXFSZ, SIG_IGN);
}
