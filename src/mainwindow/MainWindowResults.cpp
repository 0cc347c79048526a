// The result view: the result pane's current line previews its file, a file
// line goes into the selection list, and the preview's edits are saved.
#include "MainWindow.h"
#include "ui_mainwindow.h"

#include "AppConfig.h"
#include "BackupName.h"
#include "FilePreview.h"
#include "GrepEditor.h"
#include "ResultLine.h"
#include "ResultText.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

// Only runs while a search runs or has ended, and only for a cursor in the result pane itself.
// Lines that are not location lines leave the preview as it is.
void MainWindow::previewFile()
{
    if (!previews() || !resultEdit->hasFocus())
        return;
    ui->statusBar->clearMessage();
    const QTextBlock block = resultEdit->textCursor().block();
    if (!isLocationLine(block.text()))
        return;
    const int lineNumber = block.blockNumber() + 1;
    // A repeated signal for the line already shown does nothing, so the preview's own cursor is
    // not pulled back. startSearch resets lastPreviewedLine to -1, so the first line of a new
    // result always previews.
    if (lineNumber == lastPreviewedLine)
        return;
    lastPreviewedLine = lineNumber;

    const ResultLocation location = locateResultLine(block);
    ui->statusBar->showMessage(location.file + QStringLiteral("  ---- %1:%2")
                                                   .arg(location.line)
                                                   .arg(location.column));
    if (location.file != preview->file()) {
        // The answer does not stop the move.
        askSavePreview();
        captionPreview(preview->show(location.file) == FilePreview::ReadOnly);
    }
    // Both panes get the same file, line and column, so that either can hand on the location the
    // user is at.
    resultEdit->setFileRecord(location.file, location.line, location.column);
    previewEdit->setFileRecord(location.file, location.line, location.column);
    preview->moveToLine(location.line);
    markKeywordInPreview();
}

void MainWindow::clearPreview()
{
    // An empty path with line and column 0 leaves both the preview and its record naming no file.
    // The caption goes back to the plain one.
    preview->clear();
    previewEdit->setFileRecord(QString(), 0, 0);
    captionPreview(false);
}

void MainWindow::captionPreview(bool readOnly)
{
    // A file whose text would not come back as the same bytes is shown but
    // kept from being saved; the caption says why the pane takes no edits.
    previewLabel->setText(readOnly ? tr("プレビュー（読み取り専用：このファイルはそのままの形で保存できません）")
                                   : tr("プレビュー"));
}

void MainWindow::captionPreviewEdits(bool modified)
{
    // Only a file that takes edits can be modified; loading one clears the mark.
    previewLabel->setText(modified ? tr("プレビュー（未保存の変更があります：Ctrl+S で保存）") : tr("プレビュー"));
}

void MainWindow::copyCursorLine()
{
    const QString line = resultEdit->textCursor().block().text();
    // Only a file line goes into the selection list. A hit line or summary line just beeps.
    if (!resulttext::isFileLine(line)) {
        QApplication::beep();
        return;
    }
    ui->noPostparkEdit->appendPlainText(line);
}

bool MainWindow::askSavePreview()
{
    // With no edits there is nothing to ask, and every caller may go on.
    if (!previewEdit->document()->isModified())
        return true;
    // The flag is checked again after exec, because stopAsking can set it while the box is open.
    if (unattended)
        return keepUnsavedPreview();
    const QString path = previewEdit->fileRecord();
    QMessageBox box(QMessageBox::Information, QStringLiteral("postpark"),
                    tr("%1 \nは修正されています。保存しますか？").arg(path),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Yes);
    const int answer = box.exec();
    // Closed unanswered because the user is gone: the window goes, the edits stay.
    if (unattended)
        return keepUnsavedPreview();
    switch (answer) {
    case QMessageBox::Yes:
        // A failed save returns false, so the caller stops as on Cancel and the edits stay in the
        // pane.
        return savePreview(path);
    case QMessageBox::No:
        return true;
    default:
        // Cancel and closing the box both end up here.
        return false;
    }
}

bool MainWindow::keepUnsavedPreview()
{
    if (!previewEdit->document()->isModified())
        return true;
    const QString kept = preview->keepUnsaved(previewEdit->fileRecord());
    // An empty name from keepUnsaved means nothing was written. The modified mark then stays set,
    // and only the error output tells.
    if (kept.isEmpty())
        qWarning("%s", qUtf8Printable(tr("%1 の未保存の変更を残せませんでした").arg(previewEdit->fileRecord())));
    else
        previewEdit->document()->setModified(false);
    return true;
}

bool MainWindow::savePreview(const QString &path)
{
    // The general message is the base, and each failure below adds its reason to it.
    QString error = tr("セーブ中にエラーが発生しました");
    const AppConfig &config = AppConfig::instance();
    // Where the backup goes depends on the configured site format as well as the configured place.
    const BackupPlace place = backupPlaceFor(config.siteFormat, config.backupPlace);
    switch (preview->save(path, place)) {
    case FilePreview::Written:
        ui->statusBar->showMessage(tr("セーブしました"), 2000);
        return true;
    // With no path there is nothing to report, and the caller is told not to go on.
    case FilePreview::NoPath:
        return false;
    case FilePreview::BackupFailed:
        // A failed backup rename gets its own box naming both the post and the backup name,
        // instead of the status bar.
        QMessageBox::critical(this, QStringLiteral("postpark"),
                              tr(" %1\n　　　　　　↓　　　　　\n %2\nリネーム失敗しました。")
                                  .arg(path, FilePreview::backupName(path, place)));
        return false;
    case FilePreview::Unencodable:
        error += tr("（この文字コードで表せない文字があります）");
        break;
    case FilePreview::ChangedSinceRead:
        error += tr("（読み込み後にほかのプログラムが変更したため保存しません）");
        break;
    case FilePreview::LinkOfOtherOwner:
        error += tr("（リンク先の所有者がリンクと異なるため保存しません）");
        break;
    case FilePreview::OwnerNotKept:
        error += tr("（所有者を保てないため保存しません）");
        break;
    case FilePreview::NameTooLong:
        error += tr("（名前が長すぎてバックアップを作れないため保存しません）");
        break;
    case FilePreview::WriteFailed:
        // A plain write failure shows only the base message for five seconds, with a beep, like
        // the cases above.
        break;
    }
    ui->statusBar->showMessage(error, 5000);
    QApplication::beep();
    return false;
}
