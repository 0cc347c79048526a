#pragma once

#include "SiteFormat.h"

#include <QString>

#include <optional>

class BackupNumbers;
class RewriteJournal;
enum class BackupPlace;
struct DetectionSettings;
struct TextFile;

/// What rewriteFrontMatter did with one file.
struct RewriteOutcome
{
    enum Result {
        Written,          // the file holds the new content; its old content is in backupPath (none when it was empty)
        Unchanged,        // the draft line needs no change: nothing written, no backup made
        Unreadable,       // the file could not be read whole, or looks binary
        Refused,          // its bytes would not survive decoding and encoding again; left alone
        BackupFailed,     // no backup could be made under backupPath; the file is untouched
        WriteFailed,      // the new content could not be put in place; the file is untouched
        ChangedSinceRead, // another program wrote, replaced, moved or deleted it after it was read; left alone
        LinkOfOtherOwner, // a symbolic link whose target has another owner; left alone
        OwnerNotKept,     // the rewritten file could not keep the old one's owner and group; left alone
        NameTooLong,      // its name leaves no room for a backup's name; left alone
        FrontMatterUnreadable, // its generator reads its front matter other than this program could write it; left alone
        JournalFailed,    // the journal could not record the rewrite; left alone
    };
    /// How a restore that knew the post's start-up bytes went about them.
    enum StartupBytes {
        NotSought,           // a park, or a restore that does not know them (an older snapshot file)
        GivenBack,           // Written: the post holds them again; Unchanged: it held them still
        NeverWritten,        // Unchanged: this program never wrote the post, and its draft line is right:
                             // the user's own edit, left as it is
        ChangedSinceWritten, // draft line only: the post no longer holds what this program last wrote
        NotRecorded,         // draft line only: no rewrite from them is recorded
        BackupNotMatching,   // draft line only: their backup is gone or holds other bytes
        JournalRefused,      // draft line only: the journal is not a file this program reads
    };

    Result result = Unreadable;
    QString backupPath;
    StartupBytes startupBytes = NotSought;

    /// The post was left alone on purpose, to keep it safe, rather than for
    /// a failure.
    bool isRefusal() const
    {
        return result == Refused || result == ChangedSinceRead || result == LinkOfOtherOwner
               || result == OwnerNotKept || result == NameTooLong || result == FrontMatterUnreadable;
    }
    /// A restore gave the post its draft line, not its start-up bytes.
    bool isLineOnly() const
    {
        return (startupBytes == ChangedSinceWritten || startupBytes == NotRecorded || startupBytes == BackupNotMatching
                || startupBytes == JournalRefused)
               && (result == Written || result == Unchanged);
    }
};

/// Sets, removes or restores the draft state of the post `path` as `mode`
/// (RewriteMode) and the site's `format` say and writes the post back in its own code set, line
/// breaks and byte-order mark, detected with `settings` as every reader of a
/// post detects them, after keeping the old file as the next numbered
/// backup in the backup folder beside it that `format` keeps backups in
/// (see backupPlaceFor). Nothing is written when the post's bytes would
/// not come back unchanged from its decoded text, nor when the rewrite would
/// not change its draft line (a line break at its end alone is no reason),
/// nor when the file is no longer the one read by the time it would be
/// replaced.
RewriteOutcome rewriteFrontMatter(const QString &path, int mode, const DetectionSettings &settings,
                                  const SiteFormat &format = SiteFormat());

/// rewriteFrontMatter within a batch: `numbers` keeps the backup numbers seen
/// in the backup folders from one post to the next, `journal` records each
/// rewrite made (as every rewrite is recorded).
RewriteOutcome rewriteFrontMatter(const QString &path, int mode, const DetectionSettings &settings,
                                  BackupNumbers &numbers, RewriteJournal &journal,
                                  const SiteFormat &format = SiteFormat());

/// rewriteFrontMatter of the post already read as `file`; with a
/// `startupLine`, the fallback of a restore that cannot give the post its
/// start-up bytes back (SiteFormat::restore).
RewriteOutcome rewriteReadPost(const TextFile &file, int mode, BackupNumbers &numbers, RewriteJournal &journal,
                               const SiteFormat &format, const std::optional<QString> &startupLine);

/// planFrontMatterRewrite of the post already read as `file`.
RewriteOutcome planReadPost(const TextFile &file, int mode, BackupPlace place, const SiteFormat &format,
                            const std::optional<QString> &startupLine);

/// Whether the post read as `file` could be replaced, as far as that can be
/// told without writing (see foreseeNumberedReplace): Written, or why not,
/// with the backup it would get in `place`.
RewriteOutcome plannedReplaceOf(const TextFile &file, BackupPlace place);

/// What rewriteFrontMatter would do with the post `path`, keeping its backup
/// in `place`, as far as that can be told without writing (see
/// foreseeNumberedReplace): Written when it would be rewritten. Another
/// program changing the post meanwhile and a disk that fills up are found
/// only by the rewrite itself.
RewriteOutcome planFrontMatterRewrite(const QString &path, int mode, const DetectionSettings &settings,
                                      BackupPlace place, const SiteFormat &format = SiteFormat());
