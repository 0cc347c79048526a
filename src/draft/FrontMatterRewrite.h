#pragma once

#include <QString>

class BackupNumbers;

/// What rewriteFrontMatter did with one file.
struct RewriteOutcome
{
    enum Result {
        Written,      // the file holds the new content; its old content is in backupPath (none when it was empty)
        Unchanged,    // the new content would be the text read: nothing written, no backup made
        Unreadable,   // the file could not be read whole, or looks binary
        Refused,      // its bytes would not survive decoding and encoding again; left alone
        BackupFailed, // no backup could be made under backupPath; the file is untouched
        WriteFailed,  // the new content could not be put in place; the file is untouched
    };
    Result result = Unreadable;
    QString backupPath;
    // Written: the draft line changed, not only the end of the text.
    bool draftLineChanged = false;

    /// True when the post was left alone on purpose rather than by a failure.
    bool isRefusal() const { return result == Refused; }
};

/// Sets, removes or restores the draft line of the post `path` as `mode`
/// (RewriteMode) says and writes the post back in its own code set, line
/// breaks and byte-order mark, after keeping the old file as the next numbered
/// backup in "bak" beside it. Nothing is written when the post's bytes would
/// not come back unchanged from its decoded text, nor when the rewrite would
/// not change its text.
RewriteOutcome rewriteFrontMatter(const QString &path, int mode);

/// rewriteFrontMatter within a batch: `numbers` keeps the backup numbers seen
/// in the backup folders from one post to the next.
RewriteOutcome rewriteFrontMatter(const QString &path, int mode, BackupNumbers &numbers);
