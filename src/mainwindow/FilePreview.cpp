#include "FilePreview.h"

#include "GrepEditor.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

FilePreview::FilePreview(GrepEditor *editor)
    : editor(editor)
{
    // Edits need a file to go to: until one is shown there is nothing to edit.
    editor->setReadOnly(true);
}

void FilePreview::forgetFile()
{
    shownFile.clear();
}

FilePreview::Shown FilePreview::show(const QString &path)
{
    shownFile = path;
    editor->setPlainText(path + QStringLiteral("プレビューできません。"));
    editor->setReadOnly(true);
    return NotPreviewable;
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

FilePreview::Saved FilePreview::save(const QString &path)
{
    if (path.isEmpty())
        return NoPath;
    return WriteFailed;
}

QString FilePreview::backupName(const QString &path)
{
    return path + QStringLiteral(".bak");
}
