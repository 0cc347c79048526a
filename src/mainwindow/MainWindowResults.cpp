// The result view: the result pane's current line, the selection list and the
// preview's unsaved edits.
#include "MainWindow.h"
#include "ui_mainwindow.h"

#include "GrepEditor.h"

#include <QApplication>
#include <QMessageBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

void MainWindow::previewFile()
{
    if (!previewEnabled || !resultEdit->hasFocus())
        return;
}

void MainWindow::copyCursorLine()
{
    const QString line = resultEdit->textCursor().block().text();
    if (!line.startsWith(QLatin1String("::"))) {
        QApplication::beep();
        return;
    }
    ui->noPostparkEdit->appendPlainText(line);
}

bool MainWindow::askSavePreview()
{
    if (!previewEdit->document()->isModified())
        return true;
    const QString path = previewEdit->fileRecord();
    QMessageBox box(QMessageBox::Information, QStringLiteral("postpark"),
                    tr("%1 \nは修正されています。保存しますか？").arg(path),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Yes);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return savePreview(path);
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

bool MainWindow::savePreview(const QString &path)
{
    // The preview holds a file only once a search has filled the result pane;
    // edits without a file have nowhere to be written.
    Q_UNUSED(path)
    return false;
}
