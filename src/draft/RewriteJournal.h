#pragma once

#include "ContentDigest.h"

#include <QByteArray>
#include <QHash>
#include <QVector>

#include <map>
#include <memory>

class FileOrigin;
enum class BackupPlace;

/// One version of a post: which file held it (device and inode), when that
/// file was last written, and what it held.
struct FileVersion
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 modified = 0; // nanoseconds
    ContentDigest content;

    bool operator==(const FileVersion &other) const
    {
        return device == other.device && inode == other.inode && modified == other.modified
               && content == other.content;
    }
    bool operator!=(const FileVersion &other) const { return !(*this == other); }
};

/// One rewrite of a post by this program: the post's name in its folder, the
/// name of the numbered backup that keeps the content it replaced (empty for
/// an empty post, which gets none), that content, and the version written.
/// The backup is in the backup folder whose journal holds the record.
struct RewriteRecord
{
    /// How far the rewrite had got when its line was written. A rewrite is
    /// noted as intended right before the new version is swapped in, then
    /// confirmed or cancelled; a line of an older version is done at once.
    enum Stage { Done, Intended, Confirmed, Cancelled };

    QByteArray post;
    QByteArray backup;
    ContentDigest replaced;
    FileVersion written;
    Stage stage = Done; // Confirmed and Cancelled lines hold the post alone
    BackupPlace place{}; // of the journal read, not a field of its line
};

/// The name of the journal in a backup folder.
constexpr char kJournalName[] = "postpark.journal";

/// The journal line of `record`, line feed included. The journal is the
/// record of what this program wrote, kept where the next run finds it: one
/// line a rewrite, appended, in the order they were made; tab-separated fields
/// post, backup, the digest (see ContentDigest::text) of the content replaced,
/// then device, inode, modification time and digest of the version written,
/// and last a check, the 16 hex digits of the XXH3 hash of everything before
/// the tab that precedes it. Names are their bytes with "%", tab, line breaks
/// and other control characters written as "%XX". An intended rewrite has
/// the field "intent" before its check; its outcome follows on a line of the
/// post, "confirm" or "cancel", and the check. A line is a record when
/// its check verifies, whatever its first character ("#x.md" is a post); the
/// header and any comment fail it.
QByteArray journalLine(const RewriteRecord &record);

/// The record of a journal line (without its line feed); false for a
/// comment, a damaged line, one of another format, and one whose post or
/// backup is not a plain name in a folder (a "/", "." or "..").
bool recordOfJournalLine(const QByteArray &line, RewriteRecord &record);

/// The journals of the backup folders a batch works with: read once a folder,
/// appended to as posts are rewritten. A record that is missing, damaged or
/// cannot be written only ever costs its post the exact restore, never a
/// wrong one: a restore checks the post and the backup against it first.
/// The journal is outside input: read as a stream, it keeps per post only
/// the records a restore can use; one that is not a regular file or holds NUL
/// bytes is refused whole.
class RewriteJournal
{
public:
    RewriteJournal();
    /// Puts what was noted on disk.
    ~RewriteJournal();
    RewriteJournal(const RewriteJournal &) = delete;
    RewriteJournal &operator=(const RewriteJournal &) = delete;

    /// Appends `record` to the journal in the backup folder of `place` beside
    /// the post read as `file`, made when missing. False when it could not be
    /// written (the disk full, a file-size limit, no regular file of that name).
    bool note(const FileOrigin &file, const RewriteRecord &record, BackupPlace place);

    /// The rewrites recorded of the post read as `file` that a restore can
    /// use, oldest first: those since the last rewrite that did not start from
    /// what the one before it wrote. A rewrite intended but neither confirmed
    /// nor cancelled (the run was killed) counts where it took place: where
    /// the post is the file it was to put there, or a later rewrite started
    /// from what it wrote. Both backup folders' journals are read: a site
    /// whose backups moved from one to the other keeps the rewrites made
    /// before the move. Each record names the place of its journal.
    QVector<RewriteRecord> recordsOf(const FileOrigin &file);

    /// Whether the journal beside the post read as `file` was refused: not a
    /// regular file of the expected owner, or not text.
    bool isRefused(const FileOrigin &file);

private:
    struct Folder;
    Folder &folderOf(const FileOrigin &file);
    Folder &readFolderOf(const FileOrigin &file);

    // By the path of the folder of the posts.
    std::map<QByteArray, std::unique_ptr<Folder>> m_folders;
};
