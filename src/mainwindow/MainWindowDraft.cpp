// The draft commands: the start-up snapshot, park, restore and clearing the
// selection list. The rewriting itself is the draft library's; this file
// decides which posts and modes, and shows what came of it.
#include "MainWindow.h"
#include "ui_mainwindow.h"

#include "DraftSnapshot.h"
#include "FilePreview.h"
#include "GrepEditor.h"
#include "RewriteBatch.h"
#include "RewriteRun.h"
#include "SearchSession.h"

#include <QApplication>
#include <QMessageBox>
#include <QTextDocument>

void MainWindow::takeSnapshot()
{
    if (snapshotHeld)
        return;
    startupSnapshot.clear();
    session->copyDraftRecords(startupSnapshot);
    snapshotHeld = true;
    reportSnapshot();
}

void MainWindow::reportSnapshot()
{
    const QString message = snapshotReport(startupSnapshot);
    if (!message.isEmpty()) {
        // The box comes up at the end of a search, not at the user's bidding:
        // the pane the user was in gets the keyboard back.
        QWidget *focused = QApplication::focusWidget();
        QMessageBox::information(this, tr("起動時のdraft"), message);
        if (focused)
            focused->setFocus();
    }
    ui->btnOriginal->setEnabled(hasDraftLine(startupSnapshot));
}

void MainWindow::on_btnPostpark_clicked()
{
    // While a search runs this button aborts it.
    if (searchRunning) {
        stopSearch();
        return;
    }
    if (!searchHasFinished)
        return;
    exceptionList = exceptionListFrom(ui->noPostparkEdit->toPlainText());
    parkFiles();
}

void MainWindow::parkFiles()
{
    if (searchRunning)
        return;
    RewriteBatch batch(parkJobs(session->hitFiles(), exceptionList), "replace_start");
    runDraftCommand(batch, ui->btnPostpark);
    ui->btnPostpark->setText(tr("draft:park実行"));
    showBatchOutcome(batch, ui->statusBar, this);
}

void MainWindow::on_btnOriginal_clicked()
{
    if (searchRunning)
        return;
    RewriteBatch batch(restoreJobs(startupSnapshot), "on_btnOriginal_clicked");
    runDraftCommand(batch, ui->btnOriginal);
    ui->btnOriginal->setText(tr("起動時のdraftに戻す"));
    ui->btnOriginal->setEnabled(true);
    showBatchOutcome(batch, ui->statusBar, this);
}

void MainWindow::runDraftCommand(RewriteBatch &batch, QPushButton *button)
{
    ui->pushButton->setEnabled(false);
    ui->btnPostpark->setEnabled(true);
    button->setText(tr("中止"));
    // The preview shows a post as it was: it is read again from disk on the
    // next move in the result pane, and its unsaved edits are dropped.
    previewEnabled = false;
    preview->forgetFile();
    runWithProgress(batch, this);
    previewEdit->document()->setModified(false);
    previewEnabled = true;
    ui->pushButton->setEnabled(true);
    ui->btnPostpark->setEnabled(true);
}

void MainWindow::on_btnClear_clicked()
{
    exceptionList.clear();
    ui->noPostparkEdit->clear();
}
