/*
 * Drives searches through the main window and checks what it shows: the result pane's hit list and
 * closing lines, the path box history and completer, the format hint, the question before start-up
 * states are dropped, aborts, and destroying the window mid search. initTestCase writes one small
 * site, an empty folder and a large tree of 20000 posts under m_root, shared by every test, while
 * init and cleanup reset the settings files. startSearch is the common way to type a path and
 * start a search. threadReport and closingLines test the report text helpers directly, and
 * formatAt reads the highlighter's formats for the colour test.
 */
#include "AppConfig.h"
#include "GrepEditor.h"
#include "ToolLaunch.h"
#include "MainWindow.h"
#include "SearchFixture.h"
#include "SearchReportText.h"
#include "SiteFixture.h"
#include "WindowTestSupport.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStatusBar>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

using HitMap = QMap<QString, QStringList>;
// Needed so HitMap, file path to its hit lines, can be a QTest data column; the alias keeps the
// template's comma out of the macro.
Q_DECLARE_METATYPE(HitMap)
using ThreadCounts = QMap<int, int>;

namespace {

// Forty-nine dashes close a search that ran to its end.
const QString endLine = QString(49, QLatin1Char('-'));
// Takes endLine's place at the top of the tail when the search was stopped.
const QString abortLine =
    QStringLiteral("/////////////////////// 中止しました ///////////////////////////");
// Seconds carry exactly two decimals, as the closingLines rows show with 1.25 and 3.00.
const QRegularExpression timeLine(QStringLiteral("^処理時間: \\d+\\.\\d\\d 秒$"));

/// How the user starts a search.
enum class Start { Return, KeypadEnter, Button };

/// How the user types the folder.
enum class Typed { AsIs, Backslashes, FromHome };

} // namespace

// Declared so both enums can be data columns.
Q_DECLARE_METATYPE(Start)
Q_DECLARE_METATYPE(Typed)

// Searching from the window: start, progress, end, abort.
class TestWindowSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void searchFillsResultPane_data();
    void searchFillsResultPane();
    void generatedSiteIsListedAsItsManifestSays();
    void returnWithCompletionPopupOpenStartsTheSearch_data();
    void returnWithCompletionPopupOpenStartsTheSearch();
    void searchedFoldersFillThePathHistory();
    void formatHintedNeverChosenAndTheChoiceRemembered();
    void anotherFolderAsksBeforeDroppingStartupStates_data();
    void anotherFolderAsksBeforeDroppingStartupStates();
    void abortEndsWithAbortLine_data();
    void abortEndsWithAbortLine();
    void destroyingTheWindowStopsTheSearch();
    void threadReport_data();
    void threadReport();
    void closingLines_data();
    void closingLines();
    void resultPaneIsColouredAndPanesKnowTheSearchPath();

private:
    /// Types `path` into the path box and starts the search.
    void startSearch(MainWindow *window, const QString &path, Start how = Start::Return);

    // Holds every fixture written in initTestCase for the whole run; m_site and m_large are paths
    // inside it.
    QTemporaryDir m_root;
    QString m_site;
    QString m_large;
    // Posts in m_large, spread over 100 subfolders; the abort test checks that fewer than this
    // were found.
    int m_largeCount = 20000;
    // The settings files live next to the test binary, the directory AppConfig loads from.
    const QString m_appDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
};

void TestWindowSearch::initTestCase()
{
    QVERIFY(m_root.isValid());
    m_site = m_root.path() + "/site";
    // a.md has two header hit lines, while its body line draft: no is not counted; sub/b.md has a
    // header with no hit; bin.md starts with four NUL bytes, kept by the 13-byte length, so it is
    // reported as binary; note.txt is not a .md file and is left out.
    writeFile(m_site + "/a.md", "---\ndraft: true\ncategories: [a]\n---\nbody draft: no\n");
    writeFile(m_site + "/sub/b.md", "---\ntitle: b\n---\n");
    writeFile(m_site + "/bin.md", QByteArray("\x00\x00\x00\x00" "draft: x\n", 13));
    writeFile(m_site + "/note.txt", "draft: x\n");
    QVERIFY(QDir(m_root.path()).mkpath("empty"));

    // Big enough that a search is still running when its first lines show.
    m_large = m_root.path() + "/large";
    // i % 100 picks the subfolder, so each of the 100 folders holds 200 posts, each with two hit
    // lines.
    for (int i = 0; i < m_largeCount; ++i)
        writeFile(QStringLiteral("%1/%2/p%3.md").arg(m_large).arg(i % 100).arg(i),
                  "---\ndraft: true\ncategories: [x]\n---\ntext\n");
}

void TestWindowSearch::init()
{
    QVERIFY(removeSettingsFiles(m_appDir));
    AppConfig::instance().load(m_appDir);
}

void TestWindowSearch::cleanup()
{
    QVERIFY(removeSettingsFiles(m_appDir));
}

void TestWindowSearch::startSearch(MainWindow *window, const QString &path, Start how)
{
    auto *pathBox = child<QComboBox>(window, "le_pathmask");
    pathBox->setFocus();
    // What is typed replaces the path of the search before.
    QTest::keyClick(pathBox, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(pathBox, path);
    switch (how) {
    case Start::Return:
        QTest::keyClick(pathBox, Qt::Key_Return);
        break;
    case Start::KeypadEnter:
        // Enter with KeypadModifier is the keypad key, which takes another path than Return.
        QTest::keyClick(pathBox, Qt::Key_Enter, Qt::KeypadModifier);
        break;
    case Start::Button:
        QTest::mouseClick(child<QPushButton>(window, "pushButton"), Qt::LeftButton);
        break;
    }
}

void TestWindowSearch::searchFillsResultPane_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<Typed>("typedAs");
    QTest::addColumn<Start>("how");
    QTest::addColumn<HitMap>("hits");
    QTest::addColumn<QStringList>("summary");
    QTest::addColumn<QStringList>("errors");

    const QString site = m_root.path() + "/site";
    const HitMap siteHits{
        {site + "/a.md", {hitLine(2, 1, "draft: true"), hitLine(3, 1, "categories: [a]")}},
        {site + "/sub/b.md", {}}};
    const QStringList siteSummary{endLine, "該当ファイル数 2 / 2", "該当行数 2", "該当行のあるファイル数 1"};
    // Only bin.md is listed under the read error header; the empty folder row has no error block
    // at all.
    const QStringList siteErrors{"---------- Read Error File ------------",
                                 "Error Binary File:" + site + "/bin.md"};

    QTest::newRow("Return in the path box")
        << "site" << Typed::AsIs << Start::Return << siteHits << siteSummary << siteErrors;
    QTest::newRow("keypad Enter") << "site" << Typed::AsIs << Start::KeypadEnter << siteHits
                                  << siteSummary << siteErrors;
    QTest::newRow("search button")
        << "site" << Typed::AsIs << Start::Button << siteHits << siteSummary << siteErrors;
    QTest::newRow("path typed with backslashes")
        << "site" << Typed::Backslashes << Start::Return << siteHits << siteSummary << siteErrors;
    QTest::newRow("path typed from the home folder ~")
        << "site" << Typed::FromHome << Start::Return << siteHits << siteSummary << siteErrors;
    QTest::newRow("folder without posts")
        << "empty" << Typed::AsIs << Start::Return << HitMap()
        << QStringList{endLine, "該当ファイル数 0 / 0", "該当行数 0", "該当行のあるファイル数 0"} << QStringList();
}

void TestWindowSearch::searchFillsResultPane()
{
    QFETCH(QString, folder);
    QFETCH(Typed, typedAs);
    QFETCH(Start, how);
    QFETCH(HitMap, hits);
    QFETCH(QStringList, summary);
    QFETCH(QStringList, errors);
    const auto window = shownWindow();
    QString typed = m_root.path() + "/" + folder;
    // HOME is saved and put back by the scope guard, because the FromHome row changes it so that ~
    // expands to m_root.
    const QByteArray home = qgetenv("HOME");
    const auto restoreHome = qScopeGuard([&] { qputenv("HOME", home); });
    switch (typedAs) {
    case Typed::AsIs:
        break;
    case Typed::Backslashes:
        // Backslashes are expected to be read as path separators.
        typed.replace('/', '\\');
        break;
    case Typed::FromHome:
        qputenv("HOME", QFile::encodeName(m_root.path()));
        typed = "~/" + folder;
        break;
    }

    startSearch(window.get(), typed, how);
    QVERIFY(waitForSearchEnd(window.get()));

    auto *results = child<GrepEditor>(window.get(), "resultEdit");
    const ResultPane pane = readResultPane(results);
    QVERIFY(pane.wellFormed);
    // QMap keeps keys sorted, so both sides come in path order, and comparing keys and values
    // apart shows which side differs.
    QCOMPARE(pane.hitsByFile.keys(), hits.keys());
    QCOMPARE(pane.hitsByFile.values(), hits.values());
    // The tail is the closing block: four summary lines, the time line, a blank line, then any
    // error lines.
    QCOMPARE(pane.tail.mid(0, 4), summary);
    QVERIFY2(timeLine.match(pane.tail.value(4)).hasMatch(), qPrintable(pane.tail.value(4)));
    QCOMPARE(pane.tail.value(5), QString());
    QCOMPARE(pane.tail.mid(6), errors);

    QCOMPARE(window->windowTitle(), QStringLiteral("^categories:|^draft -- postpark"));
    QVERIFY(child<QStatusBar>(window.get(), "statusBar")->currentMessage().startsWith("スレッド処理数\n"));
    QVERIFY(results->hasFocus());
    // However typed, the drop-down remembers the folder searched.
    auto *pathBox = child<QComboBox>(window.get(), "le_pathmask");
    QCOMPARE(pathBox->count(), 1);
    // The drop-down item is the folder with a trailing slash, while the box text stays as typed.
    QCOMPARE(pathBox->itemText(0), m_root.path() + "/" + folder + "/");
    QCOMPARE(pathBox->currentText(), typed);
}

void TestWindowSearch::generatedSiteIsListedAsItsManifestSays()
{
    QTemporaryDir site;
    QString why;
    // generateSite writes 300 posts from seed 5 with a manifest of expected hits and a list of
    // skipped entries; why receives the reason on failure.
    QVERIFY2(generateSite(site.path(), {"--files", "300", "--seed", "5"}, why), qPrintable(why));
    const QList<ManifestEntry> manifest = readManifest(site.path());
    QVERIFY(!manifest.isEmpty());
    QStringList errors;
    // Binary skips give the error lines the pane should show, message plus path; excluded skips
    // end in a separator that chopped(1) drops, so fileName yields the folder name added to
    // excusionDir before the window is made.
    for (const SkippedEntry &skipped : readSkipped(site.path())) {
        if (skipped.reason == QLatin1String("binary"))
            errors << skipped.message + skipped.path;
        if (skipped.reason == QLatin1String("excluded"))
            AppConfig::instance().excusionDir << QFileInfo(skipped.path.chopped(1)).fileName();
    }
    // The seed must yield at least one binary file so the error block is exercised.
    QVERIFY(!errors.isEmpty());
    const auto window = shownWindow();

    QVERIFY(searchFolder(window.get(), site.path()));

    const ResultPane pane = readResultPane(child<GrepEditor>(window.get(), "resultEdit"));
    QVERIFY(pane.wellFormed);
    QCOMPARE(pane.hitsByFile.size(), manifest.size());
    int hitLines = 0;
    for (const ManifestEntry &entry : manifest) {
        QVERIFY2(pane.hitsByFile.contains(entry.path), qPrintable(entry.path));
        QList<int> numbers;
        for (const QString &hit : pane.hitsByFile.value(entry.path))
            numbers << hit.section(QLatin1Char(':'), 0, 0).trimmed().toInt();
        QCOMPARE(numbers, entry.hitLines);
        hitLines += numbers.size();
    }
    QCOMPARE(pane.tail.mid(0, 3),
             QStringList({endLine, QStringLiteral("該当ファイル数 %1 / %1").arg(manifest.size()),
                          QStringLiteral("該当行数 %1").arg(hitLines)}));
    int withHits = 0;
    for (const ManifestEntry &entry : manifest)
        withHits += entry.hitLines.isEmpty() ? 0 : 1;
    QCOMPARE(pane.tail.value(3), QStringLiteral("該当行のあるファイル数 %1").arg(withHits));
    QVERIFY2(timeLine.match(pane.tail.value(4)).hasMatch(), qPrintable(pane.tail.value(4)));
    QCOMPARE(pane.tail.value(5), QString());
    QCOMPARE(pane.tail.value(6), QStringLiteral("---------- Read Error File ------------"));
    // Both sides are sorted so only the set of error lines is compared, not their order.
    QStringList shownErrors = pane.tail.mid(7);
    shownErrors.sort();
    errors.sort();
    QCOMPARE(shownErrors, errors);
}

void TestWindowSearch::returnWithCompletionPopupOpenStartsTheSearch_data()
{
    QTest::addColumn<bool>("chooseCompletion");
    QTest::newRow("typed path") << false;
    QTest::newRow("chosen completion") << true;
}

void TestWindowSearch::returnWithCompletionPopupOpenStartsTheSearch()
{
    QFETCH(bool, chooseCompletion);
    const QString remembered = m_site + "/";
    // One remembered path that extends what is typed, so the completer has an entry to show.
    AppConfig::instance().pathHistory = QStringList{remembered};
    const auto window = shownWindow();
    auto *pathBox = child<QComboBox>(window.get(), "le_pathmask");
    pathBox->setFocus();
    QTest::keyClicks(pathBox, m_site);
    QAbstractItemView *popup = pathBox->completer()->popup();
    QTRY_VERIFY(popup->isVisible());

    // With the pop-up open the keys go to it, as they do for a user.
    if (chooseCompletion)
        QTest::keyClick(popup, Qt::Key_Down);
    // Return on the pop-up must still start the search; the Down press first picks the remembered
    // entry with its trailing slash.
    QTest::keyClick(popup, Qt::Key_Return);

    QVERIFY(waitForSearchEnd(window.get()));
    const ResultPane pane = readResultPane(child<GrepEditor>(window.get(), "resultEdit"));
    QCOMPARE(pane.tail.value(1), QStringLiteral("該当ファイル数 2 / 2"));
    QCOMPARE(pathBox->count(), 1);
    // The box shows the chosen completion or the plain typed path, and the history still holds one
    // entry since both name the same folder.
    QCOMPARE(pathBox->currentText(), chooseCompletion ? remembered : m_site);
}

// The path box's drop-down stayed empty, however many folders were searched.
void TestWindowSearch::searchedFoldersFillThePathHistory()
{
    // Twenty older entries; the expected list puts the two searched folders in front and keeps
    // only the first 18 older ones, so the history stays at 20 entries.
    QStringList older;
    for (int i = 0; i < 20; ++i)
        older.append(QStringLiteral("/old/%1/").arg(i));
    AppConfig::instance().pathHistory = older;
    const QString site = m_site + "/";
    const QString empty = m_root.path() + "/empty/";
    const QStringList expected = QStringList{site, empty} + older.mid(0, 18);
    {
        const auto window = shownWindow();
        // Yes answers the question raised when another folder would drop the start-up states.
        const MessageBoxAnswerer yes(QMessageBox::Yes);
        QVERIFY(searchFolder(window.get(), m_site));
        QVERIFY(searchFolder(window.get(), m_root.path() + "/empty"));
        QVERIFY(searchFolder(window.get(), m_site)); // once more: back to the top, once

        auto *pathBox = child<QComboBox>(window.get(), "le_pathmask");
        QStringList items;
        for (int i = 0; i < pathBox->count(); ++i)
            items.append(pathBox->itemText(i));
        QCOMPARE(items, expected);
        // The completer's model is expected to hold the same list as the drop-down.
        QCOMPARE(qobject_cast<QStringListModel *>(pathBox->completer()->model())->stringList(), expected);
        QCOMPARE(pathBox->currentText(), m_site); // the box keeps what was typed
    }
    // Closing the window kept them in the settings file.
    AppConfig::instance().pathHistory.clear();
    // Cleared first, so an equal list can only come from the settings file written when the window
    // closed.
    AppConfig::instance().load(m_appDir);
    QCOMPARE(AppConfig::instance().pathHistory, expected);
}

void TestWindowSearch::formatHintedNeverChosenAndTheChoiceRemembered()
{
    // A site of TOML front matter whose posts the default format finds no line in.
    const QString site = m_root.path() + "/toml-site";
    // hugo.toml at the site root is the file the hint is expected to name, with toml-draft as the
    // format.
    writeFile(site + "/hugo.toml", "title = \"site\"\n");
    // The +++ header is TOML, so the postpark format finds no line in these posts.
    for (const char *name : {"a", "b", "c"})
        writeFile(QStringLiteral("%1/content/posts/%2.md").arg(site, QLatin1String(name)),
                  "+++\ntitle = \"t\"\n+++\nbody\n");
    {
        const auto window = shownWindow();
        auto *formatBox = child<QComboBox>(window.get(), "cb_format");
        QCOMPARE(formatBox->currentText(), QStringLiteral("postpark"));
        QVERIFY(searchFolder(window.get(), site + "/content/posts"));
        const QString hint = window->statusBar()->currentMessage();
        QVERIFY2(hint.contains(QStringLiteral("「toml-draft」")) && hint.contains(site + "/hugo.toml"), qPrintable(hint));
        // The hint only suggests; the format box stays on postpark until the user changes it.
        QCOMPARE(formatBox->currentText(), QStringLiteral("postpark"));

        // The user takes the hint: the box is a plain choice, by the keyboard.
        formatBox->setFocus();
        // Two Down presses land on toml-draft, two entries below postpark in the box.
        QTest::keyClick(formatBox, Qt::Key_Down);
        QTest::keyClick(formatBox, Qt::Key_Down);
        QCOMPARE(formatBox->currentText(), QStringLiteral("toml-draft"));
        // Searched in that format, the posts no longer call for a hint.
        const MessageBoxAnswerer yes(QMessageBox::Yes);
        QVERIFY(searchFolder(window.get(), site + "/content/posts"));
        QVERIFY(!window->statusBar()->currentMessage().contains(QStringLiteral("toml-draft")));
    }
    // Closing the window kept the choice in the settings file.
    AppConfig::instance().siteFormat = SiteFormat();
    // siteFormat was reset to a default before loading, so the name read back comes from the file.
    AppConfig::instance().load(m_appDir);
    QCOMPARE(AppConfig::instance().siteFormat.name(), QStringLiteral("toml-draft"));
    // A new window shows the loaded format in cb_format.
    const auto window = shownWindow();
    QCOMPARE(child<QComboBox>(window.get(), "cb_format")->currentText(), QStringLiteral("toml-draft"));
}

void TestWindowSearch::anotherFolderAsksBeforeDroppingStartupStates_data()
{
    QTest::addColumn<QString>("secondFolder");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("searched");

    // Moving from site to empty asks; No must leave everything as it was, Yes runs the search, and
    // searching site again asks nothing.
    QTest::newRow("another folder, No") << "empty" << QMessageBox::No << true << false;
    QTest::newRow("another folder, Yes") << "empty" << QMessageBox::Yes << true << true;
    QTest::newRow("the same folder again") << "site" << QMessageBox::Yes << false << true;
}

void TestWindowSearch::anotherFolderAsksBeforeDroppingStartupStates()
{
    QFETCH(QString, secondFolder);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, asked);
    QFETCH(bool, searched);
    const auto window = shownWindow();
    QVERIFY(searchFolder(window.get(), m_site));
    auto *results = child<GrepEditor>(window.get(), "resultEdit");
    auto *button = child<QPushButton>(window.get(), "pushButton");
    const QString firstResults = results->toPlainText();
    const QString idleText = button->text();

    const MessageBoxAnswerer answerer(answer);
    startSearch(window.get(), m_root.path() + "/" + secondFolder);

    const QStringList question{"起動時のDraft情報が消えますが、よろしいですか？"};
    QCOMPARE(answerer.texts, asked ? question : QStringList());
    if (!searched) {
        // Nothing started: the results and the button are as they were.
        QCOMPARE(button->text(), idleText);
        QCOMPARE(results->toPlainText(), firstResults);
        // Waiting 200 ms lets any search that did start reach the pane before the second
        // comparison.
        QTest::qWait(200);
        QCOMPARE(results->toPlainText(), firstResults);
        return;
    }
    QVERIFY(waitForSearchEnd(window.get()));
    // site has 2 matching files and empty has none.
    const int expectedFiles = secondFolder == "site" ? 2 : 0;
    QCOMPARE(readResultPane(results).tail.value(1),
             QStringLiteral("該当ファイル数 %1 / %1").arg(expectedFiles));
}

void TestWindowSearch::abortEndsWithAbortLine_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("Escape in the result pane") << "resultEdit";
    QTest::newRow("Escape in the path box") << "le_pathmask";
    QTest::newRow("search button") << "pushButton";
}

void TestWindowSearch::abortEndsWithAbortLine()
{
    QFETCH(QString, where);
    const auto window = shownWindow();
    auto *results = child<GrepEditor>(window.get(), "resultEdit");
    auto *button = child<QPushButton>(window.get(), "pushButton");
    // No answers any question, and the final check proves none was asked.
    MessageBoxAnswerer answerer(QMessageBox::No);
    // The abort follows the start without a pass of the event loop, so the
    // search cannot have ended first however fast the machine is.
    startSearch(window.get(), m_large);
    // The button is expected to show the abort label as soon as the search starts, before any
    // event loop pass.
    QCOMPARE(button->text(), QStringLiteral("中止"));

    QWidget *target = child<QWidget>(window.get(), qPrintable(where));
    // The search button aborts by a click; the other two widgets by Escape with focus on them.
    if (target == button) {
        QTest::mouseClick(button, Qt::LeftButton);
    } else {
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Escape);
    }

    QVERIFY(waitForSearchEnd(window.get()));
    const ResultPane pane = readResultPane(results);
    QVERIFY(pane.wellFormed);
    QCOMPARE(pane.tail.value(0), abortLine);
    const QRegularExpressionMatch files =
        QRegularExpression(QStringLiteral("^該当ファイル数 (\\d+) / (\\d+)$")).match(pane.tail.value(1));
    QVERIFY2(files.hasMatch(), qPrintable(pane.tail.value(1)));
    // Fewer than all 20000 posts were found, proving the stop came early, and the count equals the
    // files listed.
    QVERIFY(files.captured(1).toInt() < m_largeCount);
    QCOMPARE(files.captured(1).toInt(), pane.hitsByFile.size());
    // Each large post has two hit lines, so the hit line count is twice the listed files.
    QCOMPARE(pane.tail.value(2), QStringLiteral("該当行数 %1").arg(pane.hitsByFile.size() * 2));
    QVERIFY(answerer.texts.isEmpty());
    // Escape must stop the search without closing the window.
    QVERIFY(window->isVisible());
}

void TestWindowSearch::destroyingTheWindowStopsTheSearch()
{
    // Not const, so reset can destroy the window while the search runs.
    auto window = shownWindow();
    auto *results = child<GrepEditor>(window.get(), "resultEdit");
    const MessageBoxAnswerer answerer(QMessageBox::Ok);
    startSearch(window.get(), m_large);
    // Waits until results show, so the search is surely running when the window goes.
    QTRY_VERIFY(!results->toPlainText().isEmpty());

    window.reset();

    // The settings are written after the search has been stopped.
    QVERIFY(QFile::exists(m_appDir + "postpark.ini"));
    // AppConfig::path holds the folder as passed to startSearch, without the trailing slash the
    // history adds.
    QCOMPARE(AppConfig::instance().path, m_large);
}

void TestWindowSearch::threadReport_data()
{
    QTest::addColumn<ThreadCounts>("counts");
    QTest::addColumn<QString>("text");
    QTest::newRow("no thread yet") << ThreadCounts() << "スレッド処理数\n";
    // IDs come in ascending order from the QMap, each padded to five digits, with each count left
    // aligned in a fixed width, as the expected text shows.
    QTest::newRow("two threads in id order")
        << ThreadCounts{{70123, 12}, {4321, 5}}
        << "スレッド処理数\n  ID : 04321 5     ID : 70123 12   ";
}

void TestWindowSearch::threadReport()
{
    QFETCH(ThreadCounts, counts);
    QFETCH(QString, text);
    QCOMPARE(threadReportText(counts), text);
}

void TestWindowSearch::closingLines_data()
{
    QTest::addColumn<bool>("aborted");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("finished")
        << false << qint64(1250)
        << QStringList{endLine, "該当ファイル数 3 / 4", "該当行数 5", "該当行のあるファイル数 2", "処理時間: 1.25 秒", ""};
    QTest::newRow("aborted on the second")
        << true << qint64(3000)
        << QStringList{abortLine, "該当ファイル数 3 / 4", "該当行数 5", "該当行のあるファイル数 2", "処理時間: 3.00 秒",
                       ""};
}

void TestWindowSearch::closingLines()
{
    QFETCH(bool, aborted);
    QFETCH(qint64, elapsedMs);
    QFETCH(QStringList, lines);
    // After aborted come the files found, the files searched, the hit lines, the files with hits
    // and the elapsed milliseconds, as the expected lines show for 3, 4, 5 and 2.
    QCOMPARE(::closingLines(aborted, 3, 4, 5, 2, elapsedMs), lines);
}

namespace {

// The format the highlighter gave the character at `position` of `block`.
QTextCharFormat formatAt(const QTextBlock &block, int position)
{
    // The layout's format ranges are the ones the highlighter set; the first range covering
    // position wins, and a default format means none does.
    const QVector<QTextLayout::FormatRange> ranges = block.layout()->formats();
    for (const QTextLayout::FormatRange &range : ranges) {
        if (position >= range.start && position < range.start + range.length)
            return range.format;
    }
    return QTextCharFormat();
}

} // namespace

void TestWindowSearch::resultPaneIsColouredAndPanesKnowTheSearchPath()
{
    const auto window = shownWindow();
    QVERIFY(searchFolder(window.get(), m_site));
    auto *results = child<GrepEditor>(window.get(), "resultEdit");
    auto *preview = child<GrepEditor>(window.get(), "previewEdit");

    // lineOf finds the block of the file header, which puts :: before the path.
    const int fileLine = lineOf(results, "::" + m_site + "/a.md");
    QVERIFY(fileLine >= 0);
    // Lines are coloured as they are shown.
    QTRY_COMPARE(formatAt(results->document()->findBlockByNumber(fileLine), 2).fontWeight(), int(QFont::Bold));

    // A hit line's number is a value.
    QTRY_COMPARE(formatAt(results->document()->findBlockByNumber(fileLine + 1), 6).foreground().color(),
             AppConfig::instance().valueColor);

    const QString searched = m_site + "/";
    // Clicking the hit line fills previewEdit with that post.
    clickLine(results, fileLine + 1);
    QTRY_VERIFY(!preview->document()->isEmpty());
    preview->selectAll();
    // Both panes pass the searched folder with its trailing slash as the first argument of
    // siblingToolLaunch, with everything selected.
    QCOMPARE(preview->siblingToolLaunch().arguments.value(0), searched);
    results->selectAll();
    QCOMPARE(results->siblingToolLaunch().arguments.value(0), searched);
}

QTEST_MAIN(TestWindowSearch)
#include "tst_windowsearch.moc"
