/*
 * Drives a RewriteBatch one post at a time on the GUI thread, then reports how it went. run()
 * alternates runNext() with processEvents(), so a stop() called from a slot during processEvents()
 * sets the flag that the loop checks before the next post. The status bar shows progress once
 * before the first post and then at most once per interval. showBatchOutcome(), called afterwards,
 * puts a headline chosen from the tally in the status bar and opens a message box only when some
 * post failed or was given its draft line only.
 */
#include "RewriteRun.h"

#include "FileReplace.h"
#include "RewriteBatch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QStatusBar>
#include <QStringList>

namespace {

// Often enough to see it move, seldom enough not to slow a large batch.
constexpr int kProgressIntervalMs = 100;

// The checks run in priority order: any failure outranks a stop, a stop outranks refusals, and
// refusals outrank line-only restores. For example, a stopped batch with one failure still gets
// the error headline, and a finished batch with an empty tally gets the last one.
QString headlineOf(const RewriteBatch &batch)
{
    const RewriteTally &tally = batch.tally();
    if (tally.failed > 0)
        return QObject::tr("セーブ中にエラーが発生しました");
    // %1 is the total and %2 is the number done, so stopping after 3 of 10 posts fills in 10 and
    // then 3.
    if (!batch.atEnd())
        return QObject::tr("中止しました（%1 件中 %2 件まで）").arg(batch.total()).arg(batch.done());
    if (tally.refused > 0)
        return QObject::tr("一部は書き換えませんでした");
    if (tally.lineOnly > 0)
        return QObject::tr("一部は draft 行だけ戻しました");
    if (tally.written > 0)
        return QObject::tr("セーブしました");
    return QObject::tr("書き換えたファイルはありません");
}

} // namespace

RewriteRun::RewriteRun(RewriteBatch &batch, QStatusBar *statusBar, const QString &doing)
    : m_batch(batch)
    , m_statusBar(statusBar)
    , m_doing(doing)
{
}

void RewriteRun::run()
{
    QElapsedTimer sinceShown;
    sinceShown.start();
    // Shown before the first post, so that even a batch shorter than the interval changes the
    // status bar.
    showProgress();
    // The stop flag is checked only here, so a stop always lands between two posts.
    while (!m_batch.atEnd() && !m_stopRequested) {
        m_batch.runNext();
        // With posts of 30 ms each, the fourth post brings the elapsed time to 120 ms, which
        // passes the 100 ms mark, so progress is refreshed after every fourth post.
        if (sinceShown.hasExpired(kProgressIntervalMs)) {
            showProgress();
            sinceShown.restart();
        }
        // stop() can run only here, while the window's events are handled.
        QCoreApplication::processEvents();
    }
}

void RewriteRun::showProgress()
{
    m_statusBar->showMessage(QStringLiteral("%1… %2 / %3").arg(m_doing).arg(m_batch.done()).arg(m_batch.total()));
}

void showBatchOutcome(const RewriteBatch &batch, QStatusBar *statusBar, QWidget *window)
{
    const RewriteTally &tally = batch.tally();
    const QString tallyText = batch.tallyText();
    // Without a time-out: the tally is what the user reads after a batch.
    statusBar->showMessage(headlineOf(batch) + QStringLiteral("：") + tallyText);
    if (tally.failed > 0)
        QApplication::beep();

    const QVector<RewriteFailure> &failures = batch.failures();
    const QVector<RewriteFailure> &lineOnly = batch.lineOnlyRestores();
    if (failures.isEmpty() && lineOnly.isEmpty())
        return;
    // The rename box is used only when the batch ran to its end with a single failure of the
    // BackupFailed kind and no line-only restores.
    const bool onlyRenameFailed = batch.atEnd() && failures.size() == 1 && lineOnly.isEmpty()
                                  && failures.first().outcome.result == RewriteOutcome::BackupFailed;
    QMessageBox box(window);
    box.setWindowTitle(QStringLiteral("postpark"));
    box.setStandardButtons(QMessageBox::Ok);
    box.setInformativeText(tallyText);
    if (onlyRenameFailed) {
        const RewriteFailure &failure = failures.first();
        box.setIcon(QMessageBox::Critical);
        box.setText(renameFailureMessage(failure.path, failure.outcome.backupPath));
    } else {
        // The box gets the warning icon only when the tally counts a failure; otherwise it gets
        // the information icon.
        box.setIcon(tally.failed > 0 ? QMessageBox::Warning : QMessageBox::Information);
        box.setText(batch.report());
        // The report names the first posts only; every one, to copy from, is
        // behind the details.
        QStringList paths;
        // Failures come first, then line-only restores, one path to a line.
        for (const RewriteFailure &failure : failures + lineOnly)
            paths << failure.path;
        box.setDetailedText(paths.join(QLatin1Char('\n')));
    }
    box.exec();
}
