// The draft commands: the start-up snapshot, park, restore and clearing the
// selection list. The rewriting itself is the draft library's; this file
// decides which posts and modes, and shows what came of it.
#include "MainWindow.h"
#include "ui_mainwindow.h"

#include "AppConfig.h"
#include "DraftSession.h"
#include "DraftSnapshot.h"
#include "FilePreview.h"
#include "FolderWideState.h"
#include "GrepEditor.h"
#include "ParkPlan.h"
#include "RewriteBatch.h"
#include "RewriteRun.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTextDocument>

namespace {

// More paths than this would make the box taller than a screen, its button
// out of reach: the box then gives the numbers and the list behind details.
constexpr int kListedPaths = 20;

// The numbers of drafted and parked posts, said as the full report says its lists.
QString snapshotSummary(const DraftStateCounts &counts, const SiteFormat &format)
{
    QString summary;
    if (counts.drafted > 0)
        summary += MainWindow::tr("「%1」指定されているファイル %2 個\n")
                       .arg(format.stateWord(DraftState::Drafted))
                       .arg(counts.drafted);
    if (counts.parked > 0)
        summary += MainWindow::tr("「%1」指定されているファイル %2 個\n")
                       .arg(format.stateWord(DraftState::Parked))
                       .arg(counts.parked);
    return summary + MainWindow::tr("を起動時のdraftとして記憶しました。\n\nファイルの一覧は「詳細を表示...」で開きます。");
}

} // namespace

void MainWindow::reportSnapshot()
{
    const SiteFormat &format = drafts->snapshotFormat();
    const QString message = snapshotReport(drafts->snapshot(), format);
    if (!message.isEmpty()) {
        // A stopped search did not reach every post: the restore would miss those.
        const QString missing = drafts->snapshotComplete()
                                    ? QString()
                                    : tr("\n\n検索を中止したため、まだ見ていない記事は含まれていません。"
                                         "同じフォルダを最後まで検索すると、その記事も起動時のdraftに加えます。");
        QMessageBox box(QMessageBox::Information, tr("起動時のdraft"), message + missing, QMessageBox::Ok, this);
        const DraftStateCounts counts = countDraftStates(drafts->snapshot(), format);
        if (counts.drafted + counts.parked > kListedPaths) {
            box.setText(snapshotSummary(counts, format) + missing);
            box.setDetailedText(message);
        }
        // The box comes up at the end of a search, not at the user's bidding:
        // the pane the user was in gets the keyboard back.
        QWidget *focused = QApplication::focusWidget();
        box.exec();
        if (focused)
            focused->setFocus();
    }
    ui->btnOriginal->setEnabled(drafts->canRestore());
}

void MainWindow::on_btnPostpark_clicked()
{
    // While a batch runs this button reads "中止" and stops it; while a
    // search runs it aborts the search.
    switch (phase) {
    case Phase::Rewriting:
        rewriteRun->stop();
        return;
    case Phase::Searching:
        stopSearch();
        return;
    case Phase::Idle:
        return;
    case Phase::Searched:
        break;
    }
    // The plan reads the posts as they are: unsaved preview edits, which
    // the batch would drop, are offered first, and Cancel gives up the command.
    if (!askSavePreview())
        return;
    const QStringList exceptions = exceptionListFrom(ui->noPostparkEdit->lines());
    RewriteBatch plan = parkBatch(exceptions, RewriteBatch::Writing::Nothing);
    runStoppable(plan, ui->btnPostpark, tr("書き換える記事を調べています"));
    if (closeWhenBatchStops) {
        closeWhenBatchStops = false;
        close();
        return;
    }
    if (!plan.atEnd()) {
        ui->statusBar->showMessage(tr("中止しました：何も書き換えていません"));
        return;
    }
    // The plan's box tells what its count was on the way to.
    ui->statusBar->clearMessage();
    if (!confirmParkPlan(plan, exceptions))
        return;
    parkFiles(exceptions);
}

bool MainWindow::confirmParkPlan(const RewriteBatch &plan, const QStringList &exceptions)
{
    const QStringList unmatched = drafts->unmatchedExceptions(exceptions);
    const QStringList withoutHits = drafts->listedWithoutHits(unmatched);
    QStringList notListed;
    for (const QString &line : unmatched) {
        if (!withoutHits.contains(line))
            notListed.append(line);
    }
    const ParkPlan told = parkPlanOf(plan, exceptions.isEmpty(), notListed, withoutHits, drafts->pages());
    const QString folderWide = folderWideStateNote(drafts->searchFolder());
    const QString text = folderWide.isEmpty() ? told.text : told.text + QStringLiteral("\n\n") + folderWide;
    QMessageBox box(told.cancelFirst ? QMessageBox::Warning : QMessageBox::Question, tr("draft:park実行"), text,
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setDefaultButton(told.cancelFirst ? QMessageBox::Cancel : QMessageBox::Ok);
    box.setDetailedText(told.details);
    return box.exec() == QMessageBox::Ok;
}

void MainWindow::parkFiles(const QStringList &exceptions)
{
    RewriteBatch batch = parkBatch(exceptions, RewriteBatch::Writing::Posts);
    runDraftCommand(batch, ui->btnPostpark);
}

RewriteBatch MainWindow::parkBatch(const QStringList &exceptions, RewriteBatch::Writing writing) const
{
    return RewriteBatch(drafts->parkJobs(exceptions), AppConfig::instance().detectionSettings(), "replace_start",
                        writing, drafts->format(), AppConfig::instance().backupPlace);
}

void MainWindow::on_btnOriginal_clicked()
{
    switch (phase) {
    case Phase::Rewriting:
        rewriteRun->stop();
        return;
    case Phase::Searching:
        return;
    case Phase::Idle:
    case Phase::Searched:
        break;
    }
    if (!askSavePreview())
        return;
    RewriteBatch batch(drafts->restoreJobs(), AppConfig::instance().detectionSettings(), "on_btnOriginal_clicked",
                       RewriteBatch::Writing::Posts, drafts->snapshotFormat(), AppConfig::instance().backupPlace);
    runDraftCommand(batch, ui->btnOriginal);
}

void MainWindow::runStoppable(RewriteBatch &batch, QPushButton *button, const QString &doing)
{
    // Meanwhile the command's own button reads "中止", and nothing else that
    // rewrites posts or searches can be started, nor a dialog opened: its own
    // event loop would hold the batch until it closed. The preview takes no
    // edits: the batch would lose them.
    QPushButton *otherCommand = button == ui->btnPostpark ? ui->btnOriginal : ui->btnPostpark;
    const bool otherCommandEnabled = otherCommand->isEnabled();
    const QString label = button->text();
    ui->pushButton->setEnabled(false);
    otherCommand->setEnabled(false);
    ui->pb_path->setEnabled(false);
    menuHelp->menuAction()->setEnabled(false);
    button->setText(tr("中止"));
    const bool previewReadOnly = previewEdit->isReadOnly();
    previewEdit->setReadOnly(true);

    const Phase before = phase;
    RewriteRun run(batch, ui->statusBar, doing);
    rewriteRun = &run;
    phase = Phase::Rewriting;
    run.run();
    phase = before;
    rewriteRun = nullptr;

    previewEdit->setReadOnly(previewReadOnly);
    button->setText(label);
    otherCommand->setEnabled(otherCommandEnabled);
    ui->pushButton->setEnabled(true);
    ui->pb_path->setEnabled(true);
    menuHelp->menuAction()->setEnabled(true);
}

void MainWindow::runDraftCommand(RewriteBatch &batch, QPushButton *button)
{
    // The batch rewrites the posts under the preview, whose edits the user
    // has declined to save; the post it showed is shown again as it is now, at
    // the same line, so that it never shows a draft line the file no longer has.
    QString refusal;
    if (!batch.lockStateFolders(refusal)) {
        ui->statusBar->showMessage(refusal);
        QApplication::beep();
        QMessageBox::warning(this, QStringLiteral("postpark"), refusal);
        return;
    }
    const QString shown = preview->file();
    const int shownLine = previewEdit->textCursor().blockNumber() + 1;
    preview->forgetFile();
    runStoppable(batch, button, tr("ファイルを書き換えています"));
    previewEdit->document()->setModified(false);
    if (!shown.isEmpty()) {
        captionPreview(preview->show(shown) == FilePreview::ReadOnly);
        preview->moveToLine(shownLine);
    }
    // A window closed during the batch closes now, without a box to answer.
    if (closeWhenBatchStops) {
        closeWhenBatchStops = false;
        close();
        return;
    }
    showBatchOutcome(batch, ui->statusBar, this);
}

void MainWindow::on_btnClear_clicked()
{
    ui->noPostparkEdit->clear();
}
