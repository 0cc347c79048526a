#pragma once

#include "Descriptor.h"

#include <QByteArray>
#include <QString>

/// What a file was at one moment: which file it is (device and inode), what
/// it held (size, modification and change times, in nanoseconds), and its
/// type and permission bits, owner and number of names.
struct FileStamp
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modified = 0;
    qint64 changed = 0;
    quint32 mode = 0;
    quint32 owner = 0;
    quint32 group = 0;
    quint64 links = 0;

    /// The stamp of the open file `fd`; false when it cannot be taken.
    static bool ofOpenFile(int fd, FileStamp &stamp);
    /// The stamp of the entry `name` of the open folder `folder`, a symbolic
    /// link itself rather than its target; false when there is none.
    static bool ofEntry(int folder, const QByteArray &name, FileStamp &stamp);

    bool isSameFile(const FileStamp &other) const { return device == other.device && inode == other.inode; }
    /// The same file, of the same size, neither written to nor changed in
    /// any other way (owner, mode, names, attributes) since `other` was
    /// taken; a change time of -1 in `other` is not compared.
    bool isUnchanged(const FileStamp &other) const
    {
        return isSameFile(other) && size == other.size && modified == other.modified
               && (changed == other.changed || other.changed == -1);
    }
    /// isUnchanged for a file this program has renamed since `other` was
    /// taken, which set its change time: the owner, group and permission bits
    /// are compared instead. What else the change time tells (names,
    /// attributes) leaves the content alone.
    bool isUnchangedSinceRename(const FileStamp &other) const
    {
        return isSameFile(other) && size == other.size && modified == other.modified && mode == other.mode
               && owner == other.owner && group == other.group;
    }
};

/// Whether a program holds the file open as `fd` (opened read-only) open for
/// writing, as far as a read lease tells, which cannot be had then: a save in
/// place may be under way, its file truncated and its new content yet to
/// come. False where no lease can be had at all (another owner's file
/// without the capability to lease it, file systems without leases).
bool isOpenForWriting(int fd);

/// A file opened for reading, with what a later replace needs to be sure it
/// replaces that same file: the folder of its name, opened once, and the name
/// there; for a symbolic link, its target's folder and name, resolved once;
/// and the file's stamp when it was opened. The replace works relative to
/// those folders, never through the path again, and checks the stamp right
/// before it acts.
class FileOrigin
{
public:
    FileOrigin() = default;

    /// Opens the file at `path` for reading. A symbolic link is followed, but
    /// only a link with the owner of its target may be replaced later: the
    /// rule Linux applies to links in shared folders, which keeps a user who
    /// may write in the site from choosing a file of someone else's.
    static FileOrigin open(const QString &path);

    /// Whether a file could be opened; the rest is meaningful only then.
    bool isOpen() const { return m_file.isValid(); }
    /// The open file, for reading it.
    int descriptor() const { return m_file.get(); }
    /// The path it was opened by.
    const QString &path() const { return m_path; }
    /// The file's stamp when it was opened.
    const FileStamp &stamp() const { return m_stamp; }

    /// The path named a symbolic link whose target has another owner.
    bool isLinkOfOtherOwner() const { return m_linkOfOtherOwner; }

    /// The folder of the path's last name, its path and that name: backups
    /// go there.
    int folder() const { return m_folder.get(); }
    const QByteArray &folderPath() const { return m_folderPath; }
    const QByteArray &name() const { return m_name; }
    /// The folder that holds the file itself, its path and the file's name
    /// there: for a symbolic link its target's. -1 when a link's target could
    /// not be pinned down as the file opened (it was changed meanwhile).
    int fileFolder() const;
    const QByteArray &fileFolderPath() const { return m_isLink ? m_targetFolderPath : m_folderPath; }
    const QByteArray &fileName() const { return m_isLink ? m_targetName : m_name; }

    /// Whether the file's name in its folder still leads to the file opened,
    /// unchanged since `expected` (its stamp as this program left it).
    bool isStill(const FileStamp &expected) const;
    /// isStill, and the path still leads to the file: no folder on the way,
    /// and no link, now leads elsewhere.
    bool isStillAtPath(const FileStamp &expected) const;
    /// Reads the file whole from its start, as many bytes as its stamp
    /// says; false when they cannot all be read (the file shrank, say).
    bool read(QByteArray &bytes) const;
    /// read, keeping what was read: the content a new file is made from,
    /// which holdsWhatWasRead compares.
    bool readAndKeep(QByteArray &bytes);
    /// Whether the file stamped `now`, renamed by this program since the
    /// read, is the file read, still holding what was read: by its times
    /// where they can tell, else by its content compared with what
    /// readAndKeep kept. Without that, a file whose times cannot tell is
    /// taken as changed.
    bool holdsWhatWasRead(const FileStamp &now) const;

private:
    void pinTarget();

    QString m_path;
    QByteArray m_encodedPath;
    Descriptor m_folder;
    QByteArray m_folderPath;
    QByteArray m_name;
    Descriptor m_file;
    FileStamp m_stamp;
    qint64 m_openedAt = 0; // the clock, in nanoseconds, right before the stamp was taken
    QByteArray m_kept;
    bool m_hasKept = false;
    bool m_isLink = false;
    bool m_linkOfOtherOwner = false;
    Descriptor m_targetFolder; // of a link whose target is pinned down
    QByteArray m_targetFolderPath;
    QByteArray m_targetName;
};
