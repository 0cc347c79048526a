#pragma once

class QStatusBar;
class QWidget;
class RewriteBatch;

/// Runs `batch` to its end on the GUI thread. Once it runs longer than
/// `showAfterMs`, a window-modal progress dialog over `window` shows how far it
/// is and keeps the window painted; its "中止" button stops the batch between
/// two posts, never within one.
void runWithProgress(RewriteBatch &batch, QWidget *window, int showAfterMs = 1000);

/// Tells the user how `batch` went: "セーブしました" in `statusBar` when every
/// post was rewritten; otherwise the error text, the beep and a box over
/// `window` that names the posts that failed, with all of them in its details
/// (the rename failure alone when that was the only one).
void showBatchOutcome(const RewriteBatch &batch, QStatusBar *statusBar, QWidget *window);
