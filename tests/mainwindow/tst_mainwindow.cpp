/*
 * Drives the main window through its settings, keys, menus and dialogs, and checks what it shows,
 * saves and reports. init and cleanup delete the settings files beside the test program, so each
 * test starts from the same state and reloads the AppConfig singleton from that folder. Tests that
 * change AppConfig fields do so before shownWindow builds the window, because the window is
 * expected to take those values when it is built. Dialogs that block inside a key press or a
 * triggered action are answered by objects made beforehand, and file URLs meant for the desktop
 * are caught by a handler registered for the file scheme. Several tests check the saved file or
 * the questions asked only after window.reset(), since destroying the window is what saves the
 * settings and asks about edits.
 */
#include "AppConfig.h"
#include "GrepEditor.h"
#include "MainWindow.h"
#include "SearchFixture.h"
#include "WindowTestSupport.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <memory>


namespace {

/// Chooses `folder` in the next folder chooser that opens, and keeps the
/// chooser's title and the folder it started in.
class FolderChooserAnswerer : public QObject
{
public:
    // Polling starts at once, every 10 ms, and never stops while the answerer lives, so the timer
    // also fires inside the chooser's own event loop while the click that opened it has not yet
    // returned.
    explicit FolderChooserAnswerer(const QString &folder) : m_folder(folder)
    {
        connect(&m_poll, &QTimer::timeout, this, &FolderChooserAnswerer::answerOpenChooser);
        m_poll.start(10);
    }

    // Empty until a visible chooser is found; each chooser found overwrites both.
    QString title;
    QString startFolder;

private:
    // Scans every top-level widget on each tick and answers each visible file dialog; hidden or
    // non-dialog widgets are skipped.
    void answerOpenChooser()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *chooser = qobject_cast<QFileDialog *>(widget);
            if (!chooser || !chooser->isVisible())
                continue;
            title = chooser->windowTitle();
            startFolder = chooser->directory().absolutePath();
            // Title and start folder are read first: after setDirectory, directory() would report
            // m_folder instead of the folder the window opened the chooser in. Accepting with
            // m_folder set makes it the folder chosen.
            chooser->setDirectory(m_folder);
            static_cast<QDialog *>(chooser)->accept();
        }
    }

    QString m_folder;
    QTimer m_poll;
};

/// Receives the URLs the desktop would open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public slots:
    // QDesktopServices calls this slot by its name "open", so the name must match the
    // setUrlHandler calls; each URL is appended in the order it is opened.
    void open(const QUrl &url) { urls << url; }

public:
    QList<QUrl> urls;
};

/// Keeps the toolkit's warnings (and worse) while it lives; they go on to the
/// test's own output as well.
class WarningCatcher
{
public:
    // Installs handle and keeps the handler it replaces; the destructor puts that handler back.
    // Copying is disallowed so only one object restores it.
    WarningCatcher() { s_previous = qInstallMessageHandler(&WarningCatcher::handle); }
    ~WarningCatcher() { qInstallMessageHandler(s_previous); }
    WarningCatcher(const WarningCatcher &) = delete;
    WarningCatcher &operator=(const WarningCatcher &) = delete;

    // Static and not cleared by the constructor, so it still holds messages from earlier tests
    // until a test clears it.
    static QStringList warnings;

private:
    // Only warnings and criticals are kept, minus the offscreen platform's note; every message,
    // kept or not, still reaches the previous handler.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // The offscreen platform of the tests notes what it cannot do for a
        // window; a desktop's platform does it.
        const bool platformNote = message.startsWith(QLatin1String("This plugin does not support"));
        if ((type == QtWarningMsg || type == QtCriticalMsg) && !platformNote)
            warnings << message;
        s_previous(type, context, message);
    }
    static QtMessageHandler s_previous;
};
QStringList WarningCatcher::warnings;
QtMessageHandler WarningCatcher::s_previous = nullptr;

// Returns the first action among all of the window's descendants whose text matches exactly,
// mnemonic included, such as "(&X) 終了". With no match, qFatal stops the whole test program rather
// than failing one test.
QAction *actionWithText(QWidget *window, const QString &text)
{
    for (QAction *action : window->findChildren<QAction *>())
        if (action->text() == text)
            return action;
    qFatal("no action %s", qPrintable(text));
}

} // namespace

// Each private slot is a Qt Test function; a slot ending in _data supplies the rows its namesake
// runs once each.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstStartWithoutSettings();
    void valueNotUnderstoodIsNamedOnce();
    void misspelledSiteFormatIsNamedAndKept();
    void escapeInPathBoxAsksBeforeQuitting_data();
    void escapeInPathBoxAsksBeforeQuitting();
    void escapeInResultPaneAsksNothing();
    void returnInPathBoxIsConsumed_data();
    void returnInPathBoxIsConsumed();
    void returnInResultPaneCopiesFileLines_data();
    void returnInResultPaneCopiesFileLines();
    void editorThatDoesNotStartIsNamedInTheStatusBar();
    void closingWithEditedPreviewAsks_data();
    void closingWithEditedPreviewAsks();
    void nextStartOpensWhereTheWindowWasLeft();
    void aWindowsLifeWarnsOfNothing();
    void pathHistoryFeedsComboAndCompleter();
    void folderChooserFillsThePathBox();
    void tabStopsFollowEachEditorsFont();
    void tabColumnBelowOneKeepsOneBlankTabStops_data();
    void tabColumnBelowOneKeepsOneBlankTabStops();
    void helpOpensThePageBesideTheProgram();
    void versionEntryShowsNameAndVersion();
    void menusHoldTheirActions_data();
    void menusHoldTheirActions();
    void settingsThatCannotBeWrittenAreReported();
    void helpWithoutDesktopHandlerNamesThePage();

private:

    // The test program's own folder with a trailing slash, so file names such as "postpark.ini" or
    // "doc/postpark/index.html" are appended directly.
    const QString m_appDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
};

void TestMainWindow::init()
{
    // Removing before loading makes AppConfig read defaults; a file left by a failed test would
    // otherwise be loaded.
    QVERIFY(removeSettingsFiles(m_appDir));
    AppConfig::instance().load(m_appDir);
}

void TestMainWindow::cleanup()
{
    QVERIFY(removeSettingsFiles(m_appDir));
}

// With no settings file, every value checked here comes from the defaults: position, size, title,
// an empty path box with focus, subfolders on, and the original button disabled.
void TestMainWindow::firstStartWithoutSettings()
{
    const auto window = shownWindow();

    QCOMPARE(window->pos(), QPoint(100, 100));
    // 800 x 800 from the defaults, widened to the form's minimum width.
    QCOMPARE(window->size(), QSize(1000, 800));
    QCOMPARE(window->windowTitle(), QStringLiteral("postpark"));
    auto *pathBox = child<QComboBox>(window.get(), "le_pathmask");
    QCOMPARE(pathBox->count(), 0);
    QCOMPARE(pathBox->currentText(), QString());
    QVERIFY(pathBox->hasFocus());
    auto *subdirs = child<QCheckBox>(window.get(), "chk_subdir");
    QVERIFY(subdirs->isChecked());
    QVERIFY(subdirs->width() >= subdirs->sizeHint().width());
    QVERIFY(!child<QPushButton>(window.get(), "btnOriginal")->isEnabled());
    QVERIFY(!child<QPushButton>(window.get(), "pb_path")->icon().isNull());
}

// Only forecolor is unreadable; backcolor still applies, and the status bar names the file and key
// of the bad value.
void TestMainWindow::valueNotUnderstoodIsNamedOnce()
{
    writeFile(m_appDir + "postpark.ini", "[color]\nforecolor=whiteish\nbackcolor=#102030\n");
    AppConfig::instance().load(m_appDir);

    const auto window = shownWindow();

    QCOMPARE(window->statusBar()->currentMessage(),
             QStringLiteral("postpark.ini の color/forecolor の値を読めないため、既定値を使います"));
    // The editors' text keeps its default white instead of turning black.
    const QString sheet = child<GrepEditor>(window.get(), "resultEdit")->styleSheet();
    QVERIFY2(sheet.contains("color: #ffffff") && sheet.contains("background-color: #102030"), qPrintable(sheet));
}

// A format this program does not know used to turn silently into the
// default, which the window then wrote over the user's own value.
void TestMainWindow::misspelledSiteFormatIsNamedAndKept()
{
    // An unknown format shows the default "postpark" in the combo box, yet the saved file must
    // keep the user's spelling.
    writeFile(m_appDir + "postpark.ini", "[site]\nformat=yaml_draft\n");
    AppConfig::instance().load(m_appDir);

    auto window = shownWindow();
    QCOMPARE(window->statusBar()->currentMessage(),
             QStringLiteral("postpark.ini の site/format の値を読めないため、既定値を使います"));
    QCOMPARE(child<QComboBox>(window.get(), "cb_format")->currentText(), QStringLiteral("postpark"));
    // Destroying the window writes the settings file that is read next.
    window.reset();

    QFile file(m_appDir + "postpark.ini");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    QVERIFY2(saved.contains("format=yaml_draft\n"), saved.constData());
}

// Each row answers the quit question differently; stillOpen is what the window should be after
// that answer.
void TestMainWindow::escapeInPathBoxAsksBeforeQuitting_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("stillOpen");
    QTest::newRow("No keeps the window") << QMessageBox::No << true;
    QTest::newRow("Yes closes it") << QMessageBox::Yes << false;
}

void TestMainWindow::escapeInPathBoxAsksBeforeQuitting()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, stillOpen);
    const auto window = shownWindow();
    // Made before the key press, because the question blocks inside keyClick until answered.
    MessageBoxAnswerer answerer(answer);

    QTest::keyClick(child<QComboBox>(window.get(), "le_pathmask"), Qt::Key_Escape);

    QCOMPARE(answerer.titles, QStringList{"postpark"});
    QCOMPARE(answerer.texts, QStringList{"終了します。よろしいですか？。"});
    QCOMPARE(window->isVisible(), stillOpen);
}

void TestMainWindow::escapeInResultPaneAsksNothing()
{
    const auto window = shownWindow();
    MessageBoxAnswerer answerer(QMessageBox::Yes);

    QTest::keyClick(child<GrepEditor>(window.get(), "resultEdit"), Qt::Key_Escape);

    QVERIFY(answerer.texts.isEmpty());
    QVERIFY(window->isVisible());
}

void TestMainWindow::returnInPathBoxIsConsumed_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("items");
    // A typed path is listed with a trailing slash added; an empty box lists nothing and asks for
    // a path in the status bar.
    QTest::newRow("a path") << "/srv/site" << "" << QStringList{"/srv/site/"};
    QTest::newRow("nothing") << "" << "検索パスを指定してください" << QStringList();
}

void TestMainWindow::returnInPathBoxIsConsumed()
{
    QFETCH(QString, typed);
    QFETCH(QString, status);
    QFETCH(QStringList, items);
    const auto window = shownWindow();
    auto *pathBox = child<QComboBox>(window.get(), "le_pathmask");
    QTest::keyClicks(pathBox, typed);

    // Both Return and keypad Enter are pressed, so the single expected item shows that neither key
    // adds the typed text as an item and the folder is listed once.
    QTest::keyClick(pathBox, Qt::Key_Return);
    QTest::keyClick(pathBox, Qt::Key_Enter, Qt::KeypadModifier);

    // An editable combo box adds the typed text as an item on Return; only
    // the folder searched goes into the list.
    QStringList listed;
    for (int i = 0; i < pathBox->count(); ++i)
        listed.append(pathBox->itemText(i));
    QCOMPARE(listed, items);
    QCOMPARE(pathBox->currentText(), typed);
    QCOMPARE(child<QStatusBar>(window.get(), "statusBar")->currentMessage(), status);
}

// Only block 0, the file line beginning "::", is copied to the selection pane; hit and summary
// lines copy nothing. The last row names an editor, so the status hint about editor/editor must be
// absent.
void TestMainWindow::returnInResultPaneCopiesFileLines_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("editor");
    QTest::newRow("file line") << 0 << "::/srv/site/a.md" << "";
    QTest::newRow("hit line") << 1 << "" << "";
    QTest::newRow("summary line") << 2 << "" << "";
    QTest::newRow("file line, editor named") << 0 << "::/srv/site/a.md" << "true";
}

void TestMainWindow::returnInResultPaneCopiesFileLines()
{
    QFETCH(int, line);
    QFETCH(QString, selection);
    QFETCH(QString, editor);
    // Set before the window is built, as the window reads it then.
    AppConfig::instance().editor = editor;
    const auto window = shownWindow();
    auto *results = child<GrepEditor>(window.get(), "resultEdit");
    const QString lines = QStringLiteral("::/srv/site/a.md\n      2:    1:draft: true\n該当行数 1");
    results->setPlainText(lines);
    results->setFocus();
    // Places the cursor at the start of block `line` of the three lines below.
    QTextCursor cursor(results->document()->findBlockByNumber(line));
    results->setTextCursor(cursor);

    QTest::keyClick(results, Qt::Key_Return);

    QCOMPARE(child<GrepEditor>(window.get(), "noPostparkEdit")->toPlainText(), selection);
    // Return must not insert a line break into the read-only result text.
    QCOMPARE(results->toPlainText(), lines);
    // Without an editor to open, the status bar says what to set.
    QCOMPARE(window->statusBar()->currentMessage().contains("editor/editor"), editor.isEmpty());
}

void TestMainWindow::editorThatDoesNotStartIsNamedInTheStatusBar()
{
    QTemporaryDir site;
    QVERIFY(site.isValid());
    const QString post = site.filePath("a.md");
    writeFile(post, "---\ndraft: true\n---\n");
    // A path that cannot start; "%f" is the parameter pattern handed with it.
    AppConfig::instance().editor = "/nonexistent/editor";
    AppConfig::instance().editorPara = "%f";
    auto window = shownWindow();
    // Searches the temporary site, then clicks its file line so Return has a file to open.
    QVERIFY(searchFolder(window.get(), site.path()));
    auto *results = child<GrepEditor>(window.get(), "resultEdit");
    clickLine(results, lineOf(results, "::" + post));

    QTest::keyClick(results, Qt::Key_Return);

    QVERIFY2(window->statusBar()->currentMessage().contains("/nonexistent/editor"),
             qPrintable(window->statusBar()->currentMessage()));
}

// Cancel asks once and keeps the window; No closes it, and destroying it later asks a second time.
void TestMainWindow::closingWithEditedPreviewAsks_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("stillOpen");
    QTest::addColumn<int>("questions");
    QTest::newRow("Cancel keeps the window") << QMessageBox::Cancel << true << 1;
    // The question comes once more while the window is destroyed.
    QTest::newRow("No closes it") << QMessageBox::No << false << 2;
}

void TestMainWindow::closingWithEditedPreviewAsks()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, stillOpen);
    QFETCH(int, questions);
    QTemporaryDir site;
    QVERIFY(site.isValid());
    const QString post = site.filePath("a.md");
    writeFile(post, "---\ndraft: true\n---\n");
    auto window = shownWindow();
    QVERIFY(searchFolder(window.get(), site.path()));
    auto *results = child<GrepEditor>(window.get(), "resultEdit");
    clickLine(results, lineOf(results, "::" + post));
    auto *preview = child<GrepEditor>(window.get(), "previewEdit");
    preview->setFocus();
    QTest::keyClicks(preview, "edited");
    // Made after the typing, so only the closing questions are answered and counted.
    MessageBoxAnswerer answerer(answer);

    actionWithText(window.get(), "(&X) 終了")->trigger();

    QCOMPARE(window->isVisible(), stillOpen);
    // A cancelled close must not save settings. Clearing the modified flag stops reset from asking
    // again, which keeps the Cancel row at one question.
    if (stillOpen) {
        QVERIFY(!QFile::exists(m_appDir + "postpark.ini"));
        preview->document()->setModified(false);
    }
    window.reset();
    QCOMPARE(answerer.texts.size(), questions);
    // The question names the edited file's path, then " \n" and the save prompt.
    QCOMPARE(answerer.texts.first(), post + " \nは修正されています。保存しますか？");
}

// Search, open a file, move down, exit and destroy: the whole run must log no warning or critical
// message.
void TestMainWindow::aWindowsLifeWarnsOfNothing()
{
    QTemporaryDir site;
    QVERIFY(site.isValid());
    const QString post = site.filePath("a.md");
    writeFile(post, "---\ndraft: true\n---\ntext\n");
    WarningCatcher catcher;
    // Cleared after construction because the static list may still hold messages from earlier
    // tests.
    WarningCatcher::warnings.clear();

    auto window = shownWindow();
    QVERIFY(searchFolder(window.get(), site.path()));
    auto *results = child<GrepEditor>(window.get(), "resultEdit");
    clickLine(results, lineOf(results, "::" + post));
    QTest::keyClick(results, Qt::Key_Down);
    actionWithText(window.get(), "(&X) 終了")->trigger();
    QVERIFY(!window->isVisible());
    window.reset();

    QCOMPARE(WarningCatcher::warnings, QStringList());
}

void TestMainWindow::nextStartOpensWhereTheWindowWasLeft()
{
    auto window = shownWindow();
    // Position, size and typed path all differ from the defaults, so each must come back from the
    // file.
    window->move(230, 140);
    window->resize(1100, 700);
    QTest::keyClicks(child<QComboBox>(window.get(), "le_pathmask"), "/srv/blog/");

    window.reset();

    QFile file(m_appDir + "postpark.ini");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The saved file begins with the UTF-8 byte order mark.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QSettings settings(file.fileName(), QSettings::IniFormat);
    QCOMPARE(settings.value("path").toString(), QStringLiteral("/srv/blog/"));

    // Reloading makes the next window read what the last one saved.
    AppConfig::instance().load(m_appDir);
    window = shownWindow();
    QCOMPARE(window->pos(), QPoint(230, 140));
    QCOMPARE(window->size(), QSize(1100, 700));
    QCOMPARE(child<QComboBox>(window.get(), "le_pathmask")->currentText(), QStringLiteral("/srv/blog/"));
}

void TestMainWindow::pathHistoryFeedsComboAndCompleter()
{
    AppConfig &config = AppConfig::instance();
    // Typing "/SRV/b" matches only "/srv/Blog/": "/srv/notes/" and "/home/blog/" do not start with
    // it, so one completion shows prefix matching that ignores case.
    config.pathHistory = QStringList{"/srv/Blog/", "/srv/notes/", "/home/blog/"};
    const auto window = shownWindow();
    auto *pathBox = child<QComboBox>(window.get(), "le_pathmask");
    QCOMPARE(pathBox->count(), 3);
    QCOMPARE(pathBox->itemText(2), QStringLiteral("/home/blog/"));

    QTest::keyClicks(pathBox, "/SRV/b");

    QCompleter *completer = pathBox->completer();
    // The popup appears asynchronously, so this polls until it is shown.
    QTRY_VERIFY(completer->popup()->isVisible());
    QCOMPARE(completer->completionCount(), 1);
    QCOMPARE(completer->currentCompletion(), QStringLiteral("/srv/Blog/"));
    // The popup uses the input font from the settings, family and size.
    QCOMPARE(completer->popup()->font().family(), config.inpFont.family());
    QCOMPARE(completer->popup()->font().pointSize(), config.inpFont.pointSize());
}

void TestMainWindow::folderChooserFillsThePathBox()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkdir("site"));
    const auto window = shownWindow();
    auto *pathBox = child<QComboBox>(window.get(), "le_pathmask");
    QTest::keyClicks(pathBox, root.path());
    // Made before the click, because the chooser blocks until answered. The chooser must start in
    // the folder typed, and its choice replaces the text without being added as an item.
    FolderChooserAnswerer answerer(root.path() + "/site");

    QTest::mouseClick(child<QPushButton>(window.get(), "pb_path"), Qt::LeftButton);

    QCOMPARE(answerer.title, QStringLiteral("フォルダを選択してください"));
    QCOMPARE(answerer.startFolder, root.path());
    QCOMPARE(pathBox->currentText(), root.path() + "/site");
    QCOMPARE(pathBox->count(), 0);
}

void TestMainWindow::tabStopsFollowEachEditorsFont()
{
    AppConfig &config = AppConfig::instance();
    // With 4 columns the result pane's stop is 4 times the space advance of the 10-point grep
    // font; the selection pane shares it, and the preview's 28-point text font gives wider stops.
    config.tabColm = 4;
    config.grepFont.setPointSize(10);
    config.textFont.setPointSize(28);
    const auto window = shownWindow();

    const auto *results = child<GrepEditor>(window.get(), "resultEdit");
    const auto *preview = child<GrepEditor>(window.get(), "previewEdit");
    const auto *selection = child<GrepEditor>(window.get(), "noPostparkEdit");
    QCOMPARE(results->tabStopDistance(),
             qreal(4 * QFontMetrics(config.grepFont).horizontalAdvance(' ')));
    QCOMPARE(selection->tabStopDistance(), results->tabStopDistance());
    QVERIFY(preview->tabStopDistance() > results->tabStopDistance());
}

void TestMainWindow::tabColumnBelowOneKeepsOneBlankTabStops_data()
{
    QTest::addColumn<int>("tabColm");
    // Zero and a negative count each give a stop of one space in each editor's own font.
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -3;
}

void TestMainWindow::tabColumnBelowOneKeepsOneBlankTabStops()
{
    QFETCH(int, tabColm);
    AppConfig &config = AppConfig::instance();
    config.tabColm = tabColm;
    const auto window = shownWindow();

    for (const char *name : {"resultEdit", "previewEdit", "noPostparkEdit"}) {
        const auto *editor = child<GrepEditor>(window.get(), name);
        QCOMPARE(editor->tabStopDistance(),
                 QFontMetricsF(editor->font()).horizontalAdvance(QLatin1Char(' ')));
    }
}

void TestMainWindow::helpOpensThePageBesideTheProgram()
{
    UrlCatcher catcher;
    // Routes file URLs to catcher.open instead of the desktop; unset before comparing, so a
    // failing compare does not leave the handler for later tests.
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    const auto window = shownWindow();

    actionWithText(window.get(), "(&H) ヘルプ")->trigger();

    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(m_appDir + "doc/postpark/index.html")});
}

void TestMainWindow::versionEntryShowsNameAndVersion()
{
    const auto window = shownWindow();
    QString title;
    QString text;
    QWidget *parent = nullptr;
    // Fires once the version dialog's modal loop runs; if no modal dialog is active then, nothing
    // is recorded and the compares below fail.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        title = dialog->windowTitle();
        text = child<QLabel>(dialog, "lblVertext")->text();
        parent = dialog->parentWidget();
        dialog->reject();
    });

    actionWithText(window.get(), "(&V) バージョン")->trigger();

    QCOMPARE(title, QStringLiteral("Version"));
    QVERIFY(text.contains("postpark ver 1.00"));
    // The dialog must be parented to the main window.
    QCOMPARE(parent, window.get());
}

void TestMainWindow::menusHoldTheirActions_data()
{
    QTest::addColumn<int>("menuIndex");
    QTest::addColumn<QString>("menuTitle");
    QTest::addColumn<int>("actionCount");
    QTest::addColumn<int>("actionIndex");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("statusTip");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("modalTitle"); // of the dialog the action opens, if any
    QTest::addColumn<bool>("opensUrl");
    QTest::addColumn<bool>("closesWindow");

    const QString file = QStringLiteral("(&F) ファイル");
    const QString help = QStringLiteral("(&H) ヘルプ");
    // Exit closes the window; Help opens a URL; Version and About Qt each open one dialog with the
    // given title.
    QTest::newRow("exit") << 0 << file << 1 << 0 << "(&X) 終了" << "終了します" << ":/icons/exit.png" << ""
                          << false << true;
    QTest::newRow("help") << 1 << help << 3 << 0 << "(&H) ヘルプ" << "操作説明を表示します"
                          << ":/icons/question.png" << "" << true << false;
    QTest::newRow("version") << 1 << help << 3 << 1 << "(&V) バージョン" << "バージョン表示"
                             << ":/icons/brindletools.png" << "Version" << false << false;
    QTest::newRow("about Qt") << 1 << help << 3 << 2 << "(&Q) Ｑｔ について" << " Ｑｔ ライブラリについて"
                              << ":/icons/qt-icon.png" << "About Qt" << false << false;
}

void TestMainWindow::menusHoldTheirActions()
{
    QFETCH(int, menuIndex);
    QFETCH(QString, menuTitle);
    QFETCH(int, actionCount);
    QFETCH(int, actionIndex);
    QFETCH(QString, text);
    QFETCH(QString, statusTip);
    QFETCH(QString, icon);
    QFETCH(QString, modalTitle);
    QFETCH(bool, opensUrl);
    QFETCH(bool, closesWindow);

    const auto window = shownWindow();
    const QList<QAction *> menus = window->menuBar()->actions();
    // Exactly two menus, File and Help, so menuIndex is 0 or 1.
    QCOMPARE(menus.size(), 2);
    QMenu *menu = menus.at(menuIndex)->menu();
    QVERIFY(menu);
    QCOMPARE(menu->title(), menuTitle);
    QCOMPARE(menu->actions().size(), actionCount);
    QAction *action = menu->actions().at(actionIndex);
    QCOMPARE(action->text(), text);
    QCOMPARE(action->statusTip(), statusTip);
    QVERIFY(action->shortcut().isEmpty());
    QVERIFY(action->isEnabled());
    // Icons are compared by rendering both at 32 pixels.
    QCOMPARE(action->icon().pixmap(32).toImage(), QIcon(icon).pixmap(32).toImage());

    // What choosing the entry does: every dialog it opens is closed and noted.
    QStringList modalTitles;
    QTimer closer;
    // Every 10 ms the active modal dialog is noted and rejected, so a dialog that opens twice is
    // noted twice and fails the compare.
    connect(&closer, &QTimer::timeout, [&modalTitles] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            modalTitles << dialog->windowTitle();
            dialog->reject();
        }
    });
    closer.start(10);
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    action->trigger();
    // Unset before comparing, so a failing compare does not leave the handler installed.
    QDesktopServices::unsetUrlHandler("file");

    QCOMPARE(modalTitles, modalTitle.isEmpty() ? QStringList{} : QStringList{modalTitle});
    QCOMPARE(!catcher.urls.isEmpty(), opensUrl);
    QCOMPARE(!window->isVisible(), closesWindow);
}

void TestMainWindow::settingsThatCannotBeWrittenAreReported()
{
    // A folder in the settings file's place: no new file can replace it.
    QVERIFY(QDir(m_appDir).mkdir("postpark.ini"));
    // The window opens normally; the failure shows only when it saves.
    auto window = shownWindow();
    MessageBoxAnswerer answerer(QMessageBox::Ok);

    // Destroying the window tries to save, cannot, and shows a message box naming the settings
    // path.
    window.reset();

    QCOMPARE(answerer.titles, QStringList{"postpark"});
    QCOMPARE(answerer.texts, QStringList{"設定を保存できませんでした。\n" + m_appDir + "postpark.ini"});
}

void TestMainWindow::helpWithoutDesktopHandlerNamesThePage()
{
    // No xdg-open or desktop tool can be found on an empty search path.
    const QByteArray path = qgetenv("PATH");
    // The old PATH is kept so it can be restored before any compare can return early.
    qputenv("PATH", "");
    const auto window = shownWindow();
    MessageBoxAnswerer answerer(QMessageBox::Ok);

    actionWithText(window.get(), "(&H) ヘルプ")->trigger();

    // Restored before comparing so later tests see the original PATH.
    qputenv("PATH", path);
    // The message names the help page beside the program, so the user can open it by hand.
    QCOMPARE(answerer.texts, QStringList{"ヘルプを開けませんでした。\nブラウザで次のファイルを開いてください。\n"
                                         + m_appDir + "doc/postpark/index.html"});
}

// QTEST_MAIN creates a full application object, which the windows and dialogs built here need.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
