// The window's side of a search: the search button, its progress in the
// status bar, the result pane's lines, the folder chooser and the path box's
// history and completer. The search itself runs in a SearchSession.
#include "MainWindow.h"
#include "ui_mainwindow.h"

#include "AppConfig.h"
#include "DraftSession.h"
#include "FilePreview.h"
#include "GrepEditor.h"
#include "Highlighter.h"
#include "HitPostFilter.h"
#include "PathHistory.h"
#include "SearchOptions.h"
#include "SearchReportText.h"
#include "SearchSession.h"
#include "SiteFormatHint.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringListModel>
#include <QStatusBar>
#include <QTextCursor>
#include <QTextDocument>

namespace {
/// Lines taken from the search per drain tick while it runs.
constexpr int linesPerTick = 100;
} // namespace

void MainWindow::on_pushButton_clicked()
{
    switch (phase) {
    case Phase::Rewriting: // Return in the path box reaches here meanwhile
        return;
    case Phase::Searching:
        stopSearch();
        return;
    case Phase::Idle:
    case Phase::Searched:
        break;
    }
    if (session->hasRelay())
        return;
    const QString typed = ui->le_pathmask->currentText();
    if (typed.isEmpty()) {
        QApplication::beep();
        ui->statusBar->showMessage(tr("検索パスを指定してください"), 5000);
        return;
    }
    if (startSearch(typed))
        resultEdit->setFocus();
}

bool MainWindow::startSearch(const QString &typed)
{
    const QString path = normalizedSearchPath(typed);
    const bool subdirs = ui->chk_subdir->isChecked();
    const SiteFormat format = AppConfig::instance().siteFormat;
    if (drafts->searchWouldDropSnapshot(path, subdirs, format)) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("postpark"),
                        tr("起動時のDraft情報が消えますが、よろしいですか？"),
                        QMessageBox::Yes | QMessageBox::No, this);
        box.setDefaultButton(QMessageBox::Yes);
        if (box.exec() != QMessageBox::Yes)
            return false;
    }
    // The preview belongs to the result it was opened from: its edits are
    // offered now, while the question can still name their post, and the
    // pane goes with the result. Cancel keeps both.
    if (!askSavePreview())
        return false;
    drafts->beginSearch(path, subdirs, format);
    rememberSearchedFolder(path);

    setWindowTitle(format.searchExpression() + QStringLiteral(" -- postpark"));
    resultEdit->clear();
    resultEdit->setFocus();
    ui->pushButton->setText(tr("中止"));

    clearPreview();
    phase = Phase::Searching;
    lastPreviewedLine = -1;

    session->start(path, subdirs, AppConfig::instance().searchOptions(), format.searchExpression());
    // The sibling search tool, started from either pane, looks where we looked.
    resultEdit->setSearchPath(path);
    previewEdit->setSearchPath(path);
    markKeywordInResults();
    markKeywordInPreview();
    return true;
}

void MainWindow::stopSearch()
{
    const bool wasBlocked = blockSignals(true);
    ui->pushButton->setEnabled(false);
    session->abort();
    QCoreApplication::processEvents();
    blockSignals(wasBlocked);
}

void MainWindow::takeSearchLines(const QStringList &lines)
{
    drafts->addResultLines(lines);
    appendResultLines(lines);
}

void MainWindow::appendResultLines(const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    // One insertion per batch gives the same paragraphs as one per line, many
    // times faster; a cursor of its own leaves the view where the user has
    // it instead of laying out the end each time. The pane's signals stay
    // quiet so that no preview runs.
    const bool wasBlocked = resultEdit->blockSignals(true);
    QTextDocument *document = resultEdit->document();
    // The last line so far may be a file line whose hit lines come now.
    const int lastBefore = document->blockCount() - 1;
    QTextCursor end(document);
    end.movePosition(QTextCursor::End);
    end.beginEditBlock();
    if (!document->isEmpty())
        end.insertBlock();
    end.insertText(lines.join(QLatin1Char('\n')));
    end.endEditBlock();
    if (AppConfig::instance().hitPostsOnly)
        showOnlyPostsWithHits(document, true, lastBefore);
    resultEdit->blockSignals(wasBlocked);
}

void MainWindow::onTimerProgressReport()
{
    ui->statusBar->showMessage(session->currentFile());
    takeSearchLines(session->takeLines(linesPerTick));
    showThreadReport();
}

void MainWindow::showThreadReport()
{
    ui->statusBar->showMessage(threadReportText(session->threadCounts()));
}

void MainWindow::searchFinished(bool aborted)
{
    const int hitLines = session->hitLineCount();
    const int reportedFiles = session->resultFileCount();
    ui->pushButton->setText(tr("表示中..."));

    // The window looks at its events between two slices.
    session->takeAllLines([this](const QStringList &slice) {
        QCoreApplication::processEvents();
        takeSearchLines(slice);
    });
    appendResultLines(closingLines(aborted, reportedFiles, session->searchedFileCount(), hitLines,
                                   drafts->filesWithHits(), session->elapsed()));

    drafts->addFileContents(session->listedFileContents());
    if (drafts->endSearch(!aborted))
        reportSnapshot();
    showThreadReport();
    const QString hint = siteFormatHint(drafts->searchFolder(), drafts->format(), drafts->listedFileCount(),
                                        drafts->filesWithHits());
    if (!hint.isEmpty())
        ui->statusBar->showMessage(hint);
    showReadErrors();
    ui->pushButton->setText(tr("現在のdraftを探す"));
    activateWindow();
    raise();
    session->tearDown();
    ui->pushButton->setEnabled(true);
    if (lastPreviewedLine == -1)
        resultEdit->ensureCursorVisible();
    phase = Phase::Searched;
}

void MainWindow::showReadErrors()
{
    const QStringList errors = session->readErrors();
    if (!errors.isEmpty())
        appendResultLines(QStringList{QStringLiteral("---------- Read Error File ------------")}
                          + errors);
}

void MainWindow::markKeywordInResults()
{
    resultEdit->highlighter()->setFindPattern(resultEdit->keywordExpression(drafts->format().searchExpression()));
}

void MainWindow::markKeywordInPreview()
{
    previewEdit->highlighter()->setFindPattern(previewEdit->keywordExpression(drafts->format().searchExpression()));
}

void MainWindow::on_pb_path_clicked()
{
    const QString folder = QFileDialog::getExistingDirectory(
        this, tr("フォルダを選択してください"), ui->le_pathmask->currentText(),
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (!folder.isEmpty())
        ui->le_pathmask->setEditText(QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/')));
}

void MainWindow::rememberSearchedFolder(const QString &folder)
{
    AppConfig &config = AppConfig::instance();
    config.pathHistory = withFolderOnTop(config.pathHistory, folder);
    // Refilling the drop-down clears the box, which holds the path as typed.
    const QString typed = ui->le_pathmask->currentText();
    ui->le_pathmask->clear();
    ui->le_pathmask->addItems(config.pathHistory);
    ui->le_pathmask->setEditText(typed);
    if (auto *completions = qobject_cast<QStringListModel *>(ui->le_pathmask->completer()->model()))
        completions->setStringList(config.pathHistory);
}

void MainWindow::SetCompleter(QComboBox *le_keyword, QCompleter *completer)
{
    delete completer;
    const AppConfig &config = AppConfig::instance();
    auto *pathCompleter = new QCompleter(config.pathHistory, this);
    pathCompleter->setCompletionMode(QCompleter::PopupCompletion);
    pathCompleter->setCaseSensitivity(Qt::CaseInsensitive);
    pathCompleter->popup()->setFont(config.inpFont);
    // With the pop-up open, keys reach the pop-up and then the combo box
    // directly, past the combo box's event filters: Return is caught here.
    pathCompleter->popup()->installEventFilter(this);
    le_keyword->setCompleter(pathCompleter);
}
