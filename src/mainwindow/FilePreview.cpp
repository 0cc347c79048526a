#include "FilePreview.h"

#include "BackupName.h"
#include "CodeSet.h"
#include "FileReplace.h"
#include "GrepEditor.h"
#include "Highlighter.h"
#include "LineDecoding.h"
#include "SettingsFile.h"
#include "TextFile.h"

#include <QFileInfo>
#include <QTextBlock>
#include <QTextCodec>
#include <QTextCursor>
#include <QTextDocument>

namespace {

QString lineBreakOf(int lineBreak)
{
    return QString::fromLatin1(lineBreakText(lineBreak));
}

/// The file's text with its line breaks as the editor's "\n", its lines cut
/// where the search cuts them, so that a hit's line number is the editor's.
QString displayText(const QString &fileText, int lineBreak)
{
    const LineEnds ends(lineBreak);
    QString display = QString(fileText).remove(QLatin1Char(ends.dropped));
    return ends.cut == '\n' ? display : display.replace(QLatin1Char(ends.cut), QLatin1Char('\n'));
}

/// The editor's text with the file's line breaks.
QString fileText(const QString &display, int lineBreak)
{
    if (lineBreak == LF)
        return display;
    return QString(display).replace(QLatin1Char('\n'), lineBreakOf(lineBreak));
}

} // namespace

FilePreview::FilePreview(GrepEditor *editor, const DetectionSettings &settings)
    : editor(editor)
    , settings(settings)
{
    // Edits need a file to go to: until one is shown there is nothing to edit.
    editor->setReadOnly(true);
}

void FilePreview::forgetFile()
{
    shownFile.clear();
}

void FilePreview::clear()
{
    shownFile.clear();
    origin = FileOrigin();
    editor->setPlainText(QString());
    editor->setReadOnly(true);
}

void FilePreview::chooseLanguage(const QString &path)
{
    // The suffix is the text after the last "." of the file name.
    editor->highlighter()->setLanguage(QFileInfo(path).suffix(), QString());
}

FilePreview::Shown FilePreview::show(const QString &path)
{
    shownFile = path;
    chooseLanguage(path);
    TextFile file = readTextFile(path, settings);
    origin = std::move(file.origin);
    if (file.status != TextFile::Loaded) {
        editor->setPlainText(path + QStringLiteral("プレビューできません。"));
        editor->setReadOnly(true);
        return NotPreviewable;
    }
    codeSet = file.codeSet;
    lineBreak = file.lineBreak;
    bom = file.bom;

    const QString display = displayText(file.text, lineBreak);
    editor->setPlainText(display);
    // Editable only when saving the unedited text gives the file's bytes:
    // the decode must be exact, every line must end alike (no break of the
    // other kind dropped), and the editor must hold the text as given (a
    // paragraph separator would split a line).
    const bool writesBack = file.roundTrips && fileText(display, lineBreak) == file.text
                            && editor->lines().join(QLatin1Char('\n')) == display;
    editor->setReadOnly(!writesBack);
    return writesBack ? Editable : ReadOnly;
}

void FilePreview::moveToLine(int line)
{
    const QTextBlock block = editor->document()->findBlockByNumber(line - 1);
    QTextCursor cursor(editor->document());
    if (line > 0 && block.isValid())
        cursor.setPosition(block.position());
    editor->setTextCursor(cursor);
    editor->ensureCursorVisible();
}

FilePreview::Saved FilePreview::save(const QString &path, BackupPlace place)
{
    if (path.isEmpty())
        return NoPath;
    if (editor->isReadOnly() || path != origin.path())
        return WriteFailed;
    const QString text = fileText(editor->lines().join(QLatin1Char('\n')), lineBreak);
    // A character the file's encoding cannot hold would be written as a
    // substitute: refuse rather than change the text behind the user's back.
    if (!codecForCodeSet(codeSet)->canEncode(text))
        return Unencodable;

    const QByteArray bytes = encodeText(text, codeSet, bom);
    switch (replaceWithSavedBackup(origin, bytes, place).result) {
    case ReplaceOutcome::Replaced:
        break;
    case ReplaceOutcome::BackupFailed:
        return BackupFailed;
    case ReplaceOutcome::WriteFailed:
        return WriteFailed;
    case ReplaceOutcome::ChangedSinceRead:
        return ChangedSinceRead;
    case ReplaceOutcome::LinkOfOtherOwner:
        return LinkOfOtherOwner;
    case ReplaceOutcome::OwnerNotKept:
        return OwnerNotKept;
    case ReplaceOutcome::NameTooLong:
        return NameTooLong;
    }
    editor->document()->setModified(false);
    // The next save replaces the file just written. Should another program
    // change it before it is opened again here, the old origin stays, which
    // no longer matches, and the next save leaves the file alone.
    FileOrigin written = FileOrigin::open(path);
    QByteArray now;
    if (written.readAndKeep(now) && now == bytes)
        origin = std::move(written);
    return Written;
}

QString FilePreview::keepUnsaved(const QString &path) const
{
    if (path.isEmpty())
        return QString();
    const QString text = fileText(editor->lines().join(QLatin1Char('\n')), lineBreak);
    // As a save would write it, so that the kept file can simply take the
    // post's place; rather UTF-8 than a character lost.
    const bool encodable = codecForCodeSet(codeSet)->canEncode(text);
    const QByteArray bytes = encodable ? encodeText(text, codeSet, bom) : encodeText(text, kUtf8, true);
    // Edits kept at an earlier logout are not written over.
    QString name = path + QStringLiteral(".unsaved");
    for (int number = 2; QFileInfo::exists(name); ++number)
        name = numberedBackupPath(path + QStringLiteral(".unsaved"), number);
    return writeWholeFile(name, bytes) ? name : QString();
}

QString FilePreview::backupName(const QString &path, BackupPlace place)
{
    return savedBackupPathOf(path, place);
}
