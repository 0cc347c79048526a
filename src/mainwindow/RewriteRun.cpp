#include "RewriteRun.h"

#include "FileReplace.h"
#include "RewriteBatch.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QStatusBar>
#include <QStringList>

void runWithProgress(RewriteBatch &batch, QWidget *window, int showAfterMs)
{
    QProgressDialog progress(QObject::tr("ファイルを書き換えています…"), QObject::tr("中止"), 0, batch.total(),
                             window);
    progress.setWindowTitle(QStringLiteral("postpark"));
    // Window-modal: once shown, it handles events after every post, and the
    // window's own buttons cannot start anything meanwhile.
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(showAfterMs);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);
    while (!batch.atEnd() && !progress.wasCanceled()) {
        batch.runNext();
        progress.setValue(batch.done());
    }
}

void showBatchOutcome(const RewriteBatch &batch, QStatusBar *statusBar, QWidget *window)
{
    const QVector<RewriteFailure> &failures = batch.failures();
    if (batch.total() == 0)
        return;
    if (failures.isEmpty() && batch.atEnd()) {
        statusBar->showMessage(QObject::tr("セーブしました"), 2000);
        return;
    }
    QApplication::beep();
    statusBar->showMessage(QObject::tr("セーブ中にエラーが発生しました"), 5000);
    const bool onlyRenameFailed = batch.atEnd() && failures.size() == 1
                                  && failures.first().outcome.result == RewriteOutcome::BackupFailed;
    if (onlyRenameFailed) {
        const RewriteFailure &failure = failures.first();
        QMessageBox::critical(window, QStringLiteral("postpark"),
                              renameFailureMessage(failure.path, failure.outcome.backupPath));
    } else {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("postpark"), batch.report(), QMessageBox::Ok, window);
        // The report names the first posts only; every one, to copy from, is
        // behind the details.
        QStringList paths;
        for (const RewriteFailure &failure : failures)
            paths << failure.path;
        if (!paths.isEmpty())
            box.setDetailedText(paths.join(QLatin1Char('\n')));
        box.exec();
    }
}
