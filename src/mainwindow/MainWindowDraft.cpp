// The draft commands: the start-up snapshot, park, restore and clearing the
// selection list. The rewriting itself is the draft library's; this file
// decides which posts and modes, and shows what came of it.
#include "MainWindow.h"
#include "ui_mainwindow.h"

#include "AppConfig.h"
#include "DraftSession.h"
#include "DraftSnapshot.h"
#include "FilePreview.h"
#include "GrepEditor.h"
#include "RewriteBatch.h"
#include "RewriteRun.h"
#include "SearchSession.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTextDocument>

namespace {

// More paths than this would make the box taller than a screen, its button
// out of reach: the box then gives the numbers and the list behind details.
constexpr int kListedPaths = 20;

// The numbers of drafted and parked posts, said as the full report says its lists.
QString snapshotSummary(const DraftStateCounts &counts)
{
    QString summary;
    if (counts.drafted > 0)
        summary += MainWindow::tr("「draft:」指定されているファイル %1 個\n").arg(counts.drafted);
    if (counts.parked > 0)
        summary += MainWindow::tr("「draft:park」指定されているファイル %1 個\n").arg(counts.parked);
    return summary + MainWindow::tr("を起動時のdraftとして記憶しました。\n\nファイルの一覧は「詳細を表示...」で開きます。");
}

} // namespace

void MainWindow::reportSnapshot()
{
    const QString message = snapshotReport(drafts->snapshot());
    if (!message.isEmpty()) {
        QMessageBox box(QMessageBox::Information, tr("起動時のdraft"), message, QMessageBox::Ok, this);
        const DraftStateCounts counts = countDraftStates(drafts->snapshot());
        if (counts.drafted + counts.parked > kListedPaths) {
            box.setText(snapshotSummary(counts));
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
    const QStringList exceptions = exceptionListFrom(ui->noPostparkEdit->lines());
    if (!confirmUnmatchedExceptions(drafts->unmatchedExceptions(exceptions)))
        return;
    // The batch would drop unsaved preview edits: they are offered first, and
    // Cancel gives up the command.
    if (!askSavePreview())
        return;
    parkFiles(exceptions);
}

bool MainWindow::confirmUnmatchedExceptions(const QStringList &unmatched)
{
    if (unmatched.isEmpty())
        return true;
    // Brackets show the blanks a line may end in.
    QStringList listed;
    for (const QString &path : unmatched.mid(0, kListedPaths))
        listed << QStringLiteral("「%1」").arg(path);
    if (unmatched.size() > kListedPaths)
        listed << tr("ほか %1 行").arg(unmatched.size() - kListedPaths);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("postpark"),
                    tr("選択リストの次の %1 行は、直前の検索で見つかったどのファイルとも一致しません。\n"
                       "この行では何も残りません。残すつもりだったファイルも、ほかのファイルと同じく "
                       "draft:park になります。\n\n%2\n\n"
                       "このまま実行しますか？")
                        .arg(unmatched.size())
                        .arg(listed.join(QLatin1Char('\n'))),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Cancel);
    box.setDetailedText(unmatched.join(QLatin1Char('\n')));
    return box.exec() == QMessageBox::Ok;
}

void MainWindow::parkFiles(const QStringList &exceptions)
{
    RewriteBatch batch(drafts->parkJobs(exceptions), AppConfig::instance().detectionSettings(), "replace_start");
    runDraftCommand(batch, ui->btnPostpark);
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
    RewriteBatch batch(drafts->restoreJobs(), AppConfig::instance().detectionSettings(), "on_btnOriginal_clicked");
    runDraftCommand(batch, ui->btnOriginal);
}

void MainWindow::runDraftCommand(RewriteBatch &batch, QPushButton *button)
{
    // Meanwhile the command's own button reads "中止", and nothing else that
    // rewrites posts or searches can be started, nor a dialog opened: its own
    // event loop would hold the batch until it closed.
    QPushButton *otherCommand = button == ui->btnPostpark ? ui->btnOriginal : ui->btnPostpark;
    const bool otherCommandEnabled = otherCommand->isEnabled();
    const QString label = button->text();
    ui->pushButton->setEnabled(false);
    otherCommand->setEnabled(false);
    ui->pb_path->setEnabled(false);
    menuHelp->menuAction()->setEnabled(false);
    button->setText(tr("中止"));
    // The batch rewrites the posts under the preview, whose edits the user
    // has declined to save; the post it showed is shown again as it is now, at
    // the same line, so that it never shows a draft line the file no longer has.
    // Until then it takes no edits: they would be lost.
    const QString shown = preview->file();
    const int shownLine = previewEdit->textCursor().blockNumber() + 1;
    const bool previewReadOnly = previewEdit->isReadOnly();
    preview->forgetFile();
    previewEdit->setReadOnly(true);

    const Phase before = phase;
    RewriteRun run(batch, ui->statusBar);
    rewriteRun = &run;
    phase = Phase::Rewriting;
    run.run();
    phase = before;
    rewriteRun = nullptr;

    previewEdit->document()->setModified(false);
    previewEdit->setReadOnly(previewReadOnly);
    if (!shown.isEmpty()) {
        captionPreview(preview->show(shown) == FilePreview::ReadOnly);
        preview->moveToLine(shownLine);
    }
    button->setText(label);
    otherCommand->setEnabled(otherCommandEnabled);
    ui->pushButton->setEnabled(true);
    ui->pb_path->setEnabled(true);
    menuHelp->menuAction()->setEnabled(true);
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
