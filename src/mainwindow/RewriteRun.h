#pragma once

#include <QString>

class QStatusBar;
class QWidget;
class RewriteBatch;

/// Runs a park or restore batch, or the plan of a park, on the GUI thread.
/// Between two posts it lets the window handle its events, so that the window
/// stays painted and the command's button, which reads "中止" meanwhile, can
/// stop the batch there, never within a post. The status bar says how far it
/// has got, after `doing`.
class RewriteRun
{
public:
    RewriteRun(RewriteBatch &batch, QStatusBar *statusBar, const QString &doing);

    /// Rewrites the posts until the last one or until stop() is called.
    void run();
    /// Ends the batch before its next post.
    void stop() { m_stopRequested = true; }

private:
    void showProgress();

    RewriteBatch &m_batch;
    QStatusBar *m_statusBar;
    QString m_doing;
    bool m_stopRequested = false;
};

/// Tells the user how `batch` went. The status bar gives the tally after a
/// headline: "セーブ中にエラーが発生しました" with the beep when a post could
/// not be read, backed up or written; otherwise, without the alarm, whether
/// the batch was stopped, left posts alone on purpose, restored some posts'
/// draft line only, or saved them. Posts not rewritten, and those a restore
/// gave their draft line only, are named in a box over `window`, with why,
/// all of them in its details (the rename failure alone in its own box when
/// that was the only one).
void showBatchOutcome(const RewriteBatch &batch, QStatusBar *statusBar, QWidget *window);
