#pragma once

#include "DetectionSettings.h"
#include "FileOrigin.h"

#include <QString>

class GrepEditor;
enum class BackupPlace;

/// The preview pane's file: loads it into the editor in its own encoding,
/// moves to a line, and saves the edited text back in the file's encoding,
/// line breaks and byte-order mark with one ".bak" beside it. A file whose
/// text would not write back to the same bytes, and a file that cannot be
/// shown, stay read-only, so that a save can never change what was not edited.
class FilePreview
{
public:
    /// How a file was shown.
    enum Shown {
        Editable,
        /// Shown, but saving the unedited text would change the file.
        ReadOnly,
        /// Binary or unreadable: the editor holds the "cannot preview" line.
        NotPreviewable,
    };
    /// What a save did.
    enum Saved {
        Written,
        NoPath,
        BackupFailed,
        WriteFailed,
        /// The text holds a character the file's encoding cannot hold.
        Unencodable,
        /// Another program changed, replaced or deleted the file after it
        /// was shown; it is left as that program left it.
        ChangedSinceRead,
        /// The file is a symbolic link whose target has another owner.
        LinkOfOtherOwner,
        /// The saved file could not keep the owner and group of the old one.
        OwnerNotKept,
        /// The name leaves no room for the backup's name.
        NameTooLong,
    };

    /// Shows files in `editor`, each read with `settings`.
    FilePreview(GrepEditor *editor, const DetectionSettings &settings);

    /// The file shown, or empty when none is.
    QString file() const { return shownFile; }
    /// Makes the next `show` load its file even if it is the one shown.
    void forgetFile();
    /// Shows no file: the editor empty and read-only, so that nothing typed
    /// or saved can reach the file shown before.
    void clear();
    /// Loads `path` into the editor.
    Shown show(const QString &path);
    /// Puts the cursor at the start of 1-based `line` and makes it visible;
    /// a line beyond the end, or 0, goes to the start.
    void moveToLine(int line);
    /// Writes the editor's text to `path`, the file shown, in its encoding,
    /// line breaks and byte-order mark; the file is replaced only after the
    /// new content is complete, keeping the old one as `backupName(path, place)`, and
    /// keeps its permission bits, owner and attributes. Only the file that
    /// was shown is replaced: not one another program has put in its place
    /// or changed since. On failure the file and the editor's modified mark
    /// are unchanged.
    Saved save(const QString &path, BackupPlace place);

    /// Keeps the editor's text, unsaved, beside `path` for a user who cannot
    /// be asked (a logout): in "<path>.unsaved", or "<path>.unsaved.2" and so
    /// on when that exists, in the bytes a save would write (UTF-8 with a
    /// byte-order mark when the file's encoding cannot hold the text), whole
    /// before it has its name. The name written, or empty when none could be.
    QString keepUnsaved(const QString &path) const;

    /// The name of the backup a save keeps in `place`.
    static QString backupName(const QString &path, BackupPlace place);

private:
    /// Gives the editor's highlighter the language of the file's suffix.
    void chooseLanguage(const QString &path);

    GrepEditor *editor;
    DetectionSettings settings;
    QString shownFile;
    int codeSet = 0;
    int lineBreak = 2;
    bool bom = false;
    FileOrigin origin; // the file shown, as it was read or last saved
};
