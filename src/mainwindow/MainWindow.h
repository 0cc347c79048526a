#pragma once

#include "RewriteBatch.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <memory>

class GrepEditor;
class FilePreview;
class QAbstractItemView;
class QAction;
class QCheckBox;
class QCloseEvent;
class QComboBox;
class QCompleter;
class QEvent;
class QLabel;
class QMenu;
class QPushButton;
class DraftSession;
class RewriteRun;
class QSplitter;
class SearchSession;

namespace Ui {
class MainWindow;
}

/// The program's one window: the path box and command buttons, the result
/// pane above the preview in a splitter, the selection list, the menus.
/// Its behaviours are spread over several sources: the frame (MainWindow.cpp),
/// the search launch, the result view and the draft commands.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    /// Records the window's placement and the path box into the settings and
    /// writes the settings file.
    ~MainWindow() override;

    /// Offers unsaved preview edits for saving; true when the caller may go on.
    /// Once nobody is there to answer, keeps them beside the post instead.
    bool askSavePreview();
    /// The user is gone (a logout, a kill): from now on the window asks
    /// nothing. Unsaved preview edits are kept in "<post>.unsaved" beside the
    /// post, and a failure to write the settings goes to the error output.
    void stopAsking();
    /// Aborts the running search; it then ends through `searchFinished(true)`.
    void stopSearch();
    /// Starts a search of the path `typed` in the path box; false when the user
    /// declined.
    bool startSearch(const QString &typed);
    /// Shows the per-thread counts of the search in the status bar.
    void showThreadReport();
    /// Lists the files the search could not read below the summary.
    void showReadErrors();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private slots:
    void copyCursorLine();
    void SetCompleter(QComboBox *le_keyword, QCompleter *completer);
    void onTimerProgressReport();
    void searchFinished(bool aborted);
    void on_pushButton_clicked();
    void previewFile();
    void about();
    void help();
    void on_btnPostpark_clicked();
    void on_btnClear_clicked();
    void on_btnOriginal_clicked();
    void on_pb_path_clicked();

private:
    void buildPanes();
    void buildFormatBox();
    void buildActionsAndMenus();
    QAction *createAction(const QString &icon, const QString &text, const QString &statusTip);
    void recordWindowState();
    QAbstractItemView *pathPopup() const;
    /// Puts the completion chosen in the path box's pop-up into the box and
    /// closes the pop-up.
    void takeChosenCompletion();
    /// Puts `folder` at the top of the path history, of the path box's
    /// drop-down and of its completer.
    void rememberSearchedFolder(const QString &folder);
    /// Puts lines of the running search into the pane and the draft records.
    void takeSearchLines(const QStringList &lines);
    void appendResultLines(const QStringList &lines);
    void markKeywordInResults();
    void markKeywordInPreview();
    bool savePreview(const QString &path);
    /// Writes unsaved preview edits beside their post; true (as nothing can
    /// be asked) even when that fails, which the error output then says.
    bool keepUnsavedPreview();
    /// Shows which drafted and parked posts the start-up snapshot holds.
    void reportSnapshot();
    /// Shows what the park keeping `exceptions` will do, as `plan` (run to
    /// its end without writing) found, with what the selection list's lines
    /// that name no post do; true when the user goes ahead.
    bool confirmParkPlan(const RewriteBatch &plan, const QStringList &exceptions);
    /// Parks the files of the latest search, keeping `exceptions`.
    void parkFiles(const QStringList &exceptions);
    /// The park of the latest search's posts keeping `exceptions`: its plan
    /// or the park itself, the same posts and modes either way.
    RewriteBatch parkBatch(const QStringList &exceptions, RewriteBatch::Writing writing) const;
    /// Runs `batch` with `button` showing "中止" meanwhile, which stops it,
    /// and the status bar `doing` and how far it has got.
    void runStoppable(RewriteBatch &batch, QPushButton *button, const QString &doing);
    // Runs a park or restore batch as runStoppable does, then tells how it went.
    void runDraftCommand(RewriteBatch &batch, QPushButton *button);
    /// Says in the preview's caption whether the file shown takes edits.
    void captionPreview(bool readOnly);
    /// Empties the preview when a new search takes the result pane.
    void clearPreview();
    /// Says in the preview's caption whether it holds unsaved edits.
    void captionPreviewEdits(bool modified);

    Ui::MainWindow *ui;
    QSplitter *splitter = nullptr;
    GrepEditor *resultEdit = nullptr;
    GrepEditor *previewEdit = nullptr;
    QLabel *resultLabel = nullptr;
    QLabel *previewLabel = nullptr;
    QCheckBox *hitPostsOnlyBox = nullptr;
    // The site format the next search, and the park after it, follow.
    QComboBox *formatBox = nullptr;
    QAction *actExit = nullptr;
    QAction *actHelp = nullptr;
    QAction *actVersion = nullptr;
    QAction *actAboutQt = nullptr;
    QMenu *menuFile = nullptr;
    QMenu *menuHelp = nullptr;
    const QString version;
    // The folder that AppConfig::save writes to (settingsFolder()).
    const QString settingsDir;
    // Set once nobody is there to answer a question.
    bool unattended = false;

    /// What the window is doing; each phase allows its own commands.
    enum class Phase {
        Idle,      // no search has ended yet: nothing to preview or park
        Searching, // a search runs, its last lines included; the search button stops it
        Searched,  // a search has ended: its files can be previewed and parked
        Rewriting, // a park or restore runs; its own button stops it
    };
    Phase phase = Phase::Idle;
    /// Moving in the result pane shows the file of the line only in these phases.
    bool previews() const { return phase == Phase::Searching || phase == Phase::Searched; }

    SearchSession *session = nullptr;
    // The draft records of the latest search and the start-up snapshot.
    std::unique_ptr<DraftSession> drafts;

    FilePreview *preview = nullptr;
    int lastPreviewedLine = -1;

    // The batch under way while Rewriting, and whether the window is to close
    // once it has stopped.
    RewriteRun *rewriteRun = nullptr;
    bool closeWhenBatchStops = false;
};
