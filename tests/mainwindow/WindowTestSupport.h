#pragma once

#include <QMap>
#include <QMessageBox>
#include <QObject>
#include <QSize>
#include <QStringList>
#include <QTimer>

#include <memory>

Q_DECLARE_METATYPE(QMessageBox::StandardButton)

class GrepEditor;
class MainWindow;
class QWidget;

/// Answers every message box that opens while it lives with `answer`, and
/// keeps the title, text, informative text, detailed text and icon of each.
/// With QMessageBox::NoButton it presses Return, which takes the box's
/// default button.
class MessageBoxAnswerer : public QObject
{
public:
    explicit MessageBoxAnswerer(QMessageBox::StandardButton answer);
    /// Answers the boxes in turn with `answers`, the last one the rest.
    explicit MessageBoxAnswerer(const QList<QMessageBox::StandardButton> &answers);

    QStringList titles;
    QStringList texts;
    QStringList informativeTexts;
    QStringList details;
    QList<QMessageBox::Icon> icons;

private:
    void answerOpenBox();

    QList<QMessageBox::StandardButton> m_answers;
    QTimer m_poll;
};

/// The child widget of `window` named `name`; the test stops without it.
template <typename T>
T *child(QWidget *window, const char *name)
{
    T *widget = window->findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

/// Removes the settings files the window writes beside the executable in
/// `appDir`; false when one cannot be removed.
bool removeSettingsFiles(const QString &appDir);

/// A new main window, shown and active.
std::unique_ptr<MainWindow> shownWindow();

/// What the box of the start-up draft states showed, if it was shown.
struct SnapshotBox
{
    bool shown = false;
    QString text;
    QString details;
    QSize size;
};

/// Waits until the search of `window` has ended and written its summary;
/// false when it has not within a generous time. The box in which the first
/// search reports the start-up draft states is acknowledged, what it showed
/// kept in `snapshotBox` when given.
bool waitForSearchEnd(MainWindow *window, SnapshotBox *snapshotBox = nullptr);

/// Types `path` into the path box in place of its text and presses Return.
void typeSearchPath(MainWindow *window, const QString &path);

/// typeSearchPath, then waits for the end of the search as waitForSearchEnd
/// does; false when it does not end.
bool searchFolder(MainWindow *window, const QString &path, SnapshotBox *snapshotBox = nullptr);

/// The number of the first line of `pane` that reads `text`, or -1.
int lineOf(const GrepEditor *pane, const QString &text);

/// Clicks at the start of line `line` of `pane`, scrolling it into view first.
void clickLine(GrepEditor *pane, int line);

/// The result pane read back: every file line's path with the hit lines
/// below it, and the lines after the last file's hits.
struct ResultPane
{
    QMap<QString, QStringList> hitsByFile;
    QStringList tail;
    /// A file listed twice, or a hit line before any file line.
    bool wellFormed = true;
};
ResultPane readResultPane(const GrepEditor *pane);
/// The same read from the lines of a search's output.
ResultPane readResultLines(const QStringList &lines);

/// A hit line as the search writes it.
QString hitLine(int line, int column, const QString &text);

/// The name of the draft state ("drafted", "parked", "undrafted") that a
/// post's hit lines in the result pane give it: its last hit line holding
/// "draft:" decides, as in the record of a search.
QString draftStateOfHits(const QStringList &hitLines);

/// Every post the result pane lists, with the name of its draft state.
QMap<QString, QString> draftStatesInPane(const GrepEditor *pane);
QMap<QString, QString> draftStatesOf(const ResultPane &read);

/// Double-clicks the file line of `path` in the result pane, as a user
/// keeps a post; false when the pane has no such line.
bool keepPost(MainWindow *window, const QString &path);

/// Clicks the park or restore button `name` and waits until the batch is
/// over and the button reads its label again.
bool runDraftCommand(MainWindow *window, const char *name);
