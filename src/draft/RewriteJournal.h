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
    QByteArray post;
    QByteArray backup;
    ContentDigest replaced;
    FileVersion written;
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
/// and other control characters written as "%XX". Lines that start with "#"
/// are comments.
QByteArray journalLine(const RewriteRecord &record);

/// The record of a journal line (without its line feed); false for a
/// comment, a damaged line or one of another format.
bool recordOfJournalLine(const QByteArray &line, RewriteRecord &record);

/// The journals of the backup folders a batch works with: read once a folder,
/// appended to as posts are rewritten. A record that is missing, damaged or
/// cannot be written only ever costs its post the exact restore, never a
/// wrong one: a restore checks the post and the backup against it first.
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
    /// written.
    bool note(const FileOrigin &file, const RewriteRecord &record, BackupPlace place);

    /// The rewrites recorded of the post read as `file`, oldest first, from
    /// the journals of both backup folders: a site whose backups moved from
    /// one to the other keeps its rewrites made before the move. Each record
    /// names the place of its journal.
    QVector<RewriteRecord> recordsOf(const FileOrigin &file);

private:
    struct Folder;
    Folder &folderOf(const FileOrigin &file);

    // By the path of the folder of the posts.
    std::map<QByteArray, std::unique_ptr<Folder>> m_folders;
};
