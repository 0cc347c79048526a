// The window's side of a search: the search button, the folder chooser and
// the completer of the path box.
#include "MainWindow.h"
#include "ui_mainwindow.h"

#include "AppConfig.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QStatusBar>

void MainWindow::on_pushButton_clicked()
{
    if (searchRunning) {
        stopSearch();
        return;
    }
    if (ui->le_pathmask->currentText().isEmpty()) {
        QApplication::beep();
        ui->statusBar->showMessage(tr("検索パスを指定してください"), 5000);
        return;
    }
}

void MainWindow::stopSearch()
{
    const bool wasBlocked = blockSignals(true);
    ui->pushButton->setEnabled(false);
    QCoreApplication::processEvents();
    blockSignals(wasBlocked);
}

void MainWindow::onTimerProgressReport()
{
    // Only a running search has lines and counts to report.
}

void MainWindow::searchFinished(bool aborted)
{
    Q_UNUSED(aborted)
    ui->pushButton->setText(tr("現在のdraftを探す"));
    searchRunning = false;
    activateWindow();
    raise();
    ui->pushButton->setEnabled(true);
    searchHasFinished = true;
}

void MainWindow::on_pb_path_clicked()
{
    const QString folder = QFileDialog::getExistingDirectory(
        this, tr("フォルダを選択してください"), ui->le_pathmask->currentText(),
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (!folder.isEmpty())
        ui->le_pathmask->setEditText(QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/')));
}

void MainWindow::SetCompleter(QComboBox *le_keyword, QCompleter *completer)
{
    delete completer;
    const AppConfig &config = AppConfig::instance();
    auto *pathCompleter = new QCompleter(config.pathHistory, this);
    pathCompleter->setCompletionMode(QCompleter::PopupCompletion);
    pathCompleter->setCaseSensitivity(Qt::CaseInsensitive);
    pathCompleter->popup()->setFont(config.inpFont);
    le_keyword->setCompleter(pathCompleter);
}
