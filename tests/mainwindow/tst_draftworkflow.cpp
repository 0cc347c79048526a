/*
 * Runs whole draft workflows through the main window: search a site, keep posts by double-clicking
 * their file lines, park, search again and restore. It also switches to another folder and stops a
 * running batch part way. Sites come from writePosts or generateSite and are snapshotted with
 * fixture::treeOf. After each step the file bytes, the draft states read back from the result
 * pane, the status bar and the boxes recorded by a MessageBoxAnswerer are compared. Batches run
 * through runDraftCommand, which returns when the button shows its label again.
 */
#include "AppConfig.h"
#include "DraftFixture.h"
#include "GrepEditor.h"
#include "MainWindow.h"
#include "SiteFixture.h"
#include "WindowTestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

// The draft workflow as a user goes through it: search, keep, park, search
// again, restore; another folder; a batch stopped half-way.
class TestDraftWorkflow : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init before and cleanup after each test slot below.
    void init();
    void cleanup();

    void walkthroughParksAllButTheKeptAndRestoresTheStart();
    void restoreGivesTheSiteBackByteForByte();
    void anotherFolderAnsweredYesRestoresOnlyItsPosts();
    void batchStopsBetweenPosts_data();
    void batchStopsBetweenPosts();
};

namespace {

/// Writes every post of `posts` (path → bytes); false when one cannot be written.
bool writePosts(const QMap<QString, QByteArray> &posts)
{
    // Parent folders are made first so keys such as sub/d.md can be written; the first failure
    // ends the loop.
    for (auto it = posts.begin(); it != posts.end(); ++it) {
        if (!QDir().mkpath(QFileInfo(it.key()).path()) || !fixture::writeFile(it.key(), it.value()))
            return false;
    }
    return true;
}

/// Clicks the search button, as after a park, and waits for the end.
bool searchAgain(MainWindow *window, SnapshotBox *snapshotBox)
{
    // pushButton searches the folder already in the path box, so no path is typed.
    QTest::mouseClick(child<QPushButton>(window, "pushButton"), Qt::LeftButton);
    return waitForSearchEnd(window, snapshotBox);
}

} // namespace

void TestDraftWorkflow::init()
{
    // The settings files are deleted and AppConfig reloaded, so each test starts from the same
    // configuration.
    QVERIFY(removeSettingsFiles(QCoreApplication::applicationDirPath()));
    AppConfig::instance().load(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
}

void TestDraftWorkflow::cleanup()
{
    // Removed again so the next test finds none of the settings this one wrote.
    QVERIFY(removeSettingsFiles(QCoreApplication::applicationDirPath()));
}

void TestDraftWorkflow::walkthroughParksAllButTheKeptAndRestoresTheStart()
{
    QTemporaryDir site;
    QVERIFY(site.isValid());
    const QString drafted = site.filePath("a.md");
    const QString parked = site.filePath("b.md");
    const QString keptPlain = site.filePath("c.md");
    const QString keptDrafted = site.filePath("sub/d.md");
    const QString plain = site.filePath("sub/e.md");
    const QString noHits = site.filePath("f.md");
    const QMap<QString, QByteArray> posts{
        {drafted, "---\ndraft:\ntitle: a\n---\n"},
        {parked, "---\ndraft:park\ntitle: b\n---\n"},
        {keptPlain, "---\ntitle: c\ncategories: [x]\n---\n"},
        {keptDrafted, "---\ndraft:\ntitle: d\n---\n"},
        {plain, "---\ncategories: [y]\n---\n"},
        {noHits, "---\ntitle: f\n---\n"},
    };
    QVERIFY(writePosts(posts));
    // The states the pane must show after the first search, one per post.
    const QMap<QString, QString> startStates{{drafted, "drafted"},       {parked, "parked"},
                                             {keptPlain, "undrafted"},   {keptDrafted, "drafted"},
                                             {plain, "undrafted"},       {noHits, "undrafted"}};

    const auto window = shownWindow();
    auto *results = child<GrepEditor>(window.get(), "resultEdit");
    SnapshotBox box;
    QVERIFY(searchFolder(window.get(), site.path(), &box));
    QVERIFY(box.shown);
    QCOMPARE(draftStatesInPane(results), startStates);

    // c.md and sub/d.md are kept; the park then gives draft:park to a.md and sub/e.md, removes
    // sub/d.md's draft line and leaves b.md and c.md as they are.
    QVERIFY(keepPost(window.get(), keptPlain));
    QVERIFY(keepPost(window.get(), keptDrafted));
    {
        MessageBoxAnswerer answerer(QMessageBox::Ok);
        QVERIFY(runDraftCommand(window.get(), "btnPostpark"));
        QCOMPARE(answerer.titles, QStringList{"draft:park実行"});
        // Those counts in the plan are 2, 1, 2 and 0; f.md does not appear in them.
        QVERIFY2(answerer.texts.first().contains(QStringLiteral("　draft:park に 2 件\n　draft 行を削除 1 件\n"
                                                                "　そのまま（書き込みません） 2 件\n　書き換えず 0 件\n")),
                 qPrintable(answerer.texts.first()));
    }
    QCOMPARE(window->statusBar()->currentMessage(),
             QStringLiteral("セーブしました：draft:park に 2 件、draft 行を削除 1 件、"
                            "そのまま 2 件、書き換えず 0 件"));

    // The same folder again: the start-up states stay, so no box.
    box = SnapshotBox();
    // The same folder searched again shows no start-up box; a.md and sub/e.md are now parked and
    // sub/d.md undrafted.
    QVERIFY(searchAgain(window.get(), &box));
    QVERIFY2(!box.shown, qPrintable(box.text));
    QCOMPARE(draftStatesInPane(results),
             (QMap<QString, QString>{{drafted, "parked"},     {parked, "parked"},   {keptPlain, "undrafted"},
                                     {keptDrafted, "undrafted"}, {plain, "parked"}, {noHits, "undrafted"}}));

    {
        MessageBoxAnswerer answerer(QMessageBox::Ok);
        // Restore opens no box at all.
        QVERIFY(runDraftCommand(window.get(), "btnOriginal"));
        QVERIFY2(answerer.texts.isEmpty(), qPrintable(answerer.texts.join('\n')));
    }
    // The post without hit lines is in the snapshot too, as it was.
    QCOMPARE(window->statusBar()->currentMessage(),
             QStringLiteral("セーブしました：起動時の内容に 3 件、draft:park に 0 件、draft: に 0 件、"
                            "draft 行を削除 0 件、そのまま 3 件、書き換えず 0 件"));
    // Every post is back byte for byte.
    for (auto it = posts.begin(); it != posts.end(); ++it)
        QCOMPARE(fixture::contentOf(it.key()), it.value());

    box = SnapshotBox();
    // A third search shows the start states again, still without a start-up box.
    QVERIFY(searchAgain(window.get(), &box));
    QVERIFY2(!box.shown, qPrintable(box.text));
    QCOMPARE(draftStatesInPane(results), startStates);
    QCOMPARE(fixture::contentOf(noHits), posts.value(noHits));
}

// A generated site in every encoding, line break and kind of draft line:
// search, keep two posts with a double-click, park, restore. Every post comes
// back byte for byte but one an editor changed after the park, which keeps
// the change, gets its draft line back and is named.
void TestDraftWorkflow::restoreGivesTheSiteBackByteForByte()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString site = dir.filePath("site");
    QString why;
    // A generated site of 120 posts with seed 4.
    QVERIFY2(generateSite(site, {"--files", "120", "--seed", "4"}, why), qPrintable(why));
    QStringList kept;
    QString edited;
    // The first two drafted posts with front matter are kept; the next drafted one in UTF-8,
    // without a BOM and not read-only, is edited after the park.
    for (const ManifestEntry &post : readManifest(site)) {
        if (post.draftState != QLatin1String("drafted") || !post.frontMatter)
            continue;
        if (kept.size() < 2)
            kept << post.path;
        else if (edited.isEmpty() && post.encoding == QLatin1String("UTF-8") && !post.bom && !post.readOnly)
            edited = post.path;
    }
    // The site must contain such a post, or the test has nothing to check.
    QVERIFY(!edited.isEmpty());
    const QMap<QString, QByteArray> start = fixture::treeOf(site);

    const auto window = shownWindow();
    QVERIFY(searchFolder(window.get(), site));
    for (const QString &post : kept)
        QVERIFY(keepPost(window.get(), post));
    {
        MessageBoxAnswerer planAnswerer(QMessageBox::Ok);
        QVERIFY(runDraftCommand(window.get(), "btnPostpark"));
        QCOMPARE(planAnswerer.titles, QStringList{"draft:park実行"});
    }
    // Appending text after the park makes the file differ from what the park wrote.
    QVERIFY(fixture::writeFile(edited, fixture::contentOf(edited) + "追記"));

    MessageBoxAnswerer answerer(QMessageBox::Ok);
    QVERIFY(runDraftCommand(window.get(), "btnOriginal"));
    // The restore puts back only the draft line of the edited post; the status says so.
    QVERIFY(window->statusBar()->currentMessage().startsWith(QStringLiteral("一部は draft 行だけ戻しました：起動時の内容に ")));
    // The single box names that post with its reason and lists just its path in the details.
    QCOMPARE(answerer.texts.size(), 1);
    QVERIFY2(answerer.texts.first().contains(edited + QStringLiteral("（パーク後に変更されていたため draft 行だけ戻しました）")),
             qPrintable(answerer.texts.first()));
    QCOMPARE(answerer.details.first(), edited);
    const QStringList differing = fixture::differences(fixture::withoutBackups(fixture::treeOf(site)), fixture::withoutBackups(start));
    // The edited post is the only file that differs from the start, and it still holds the
    // appended text.
    QCOMPARE(differing, QStringList{QDir(site).relativeFilePath(edited)});
    QVERIFY(fixture::contentOf(edited).contains("追記"));
}

void TestDraftWorkflow::anotherFolderAnsweredYesRestoresOnlyItsPosts()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString first = root.filePath("first");
    const QString second = root.filePath("second");
    const QString firstPost = first + "/a.md";
    const QString drafted = second + "/b.md";
    const QString parked = second + "/c.md";
    QVERIFY(writePosts({{firstPost, "---\ndraft:\ntitle: a\n"},
                        {drafted, "---\ndraft:\ntitle: b\n"},
                        {parked, "---\ndraft:park\ntitle: c\n"}}));

    const auto window = shownWindow();
    SnapshotBox box;
    QVERIFY(searchFolder(window.get(), first, &box));
    QVERIFY2(box.text.contains(firstPost), qPrintable(box.text));
    {
        // Typing another folder asks whether to drop the start-up draft states; Yes drops them,
        // and the search of second/ records new ones.
        MessageBoxAnswerer answerer(QMessageBox::Yes);
        typeSearchPath(window.get(), second);
        QCOMPARE(answerer.texts, QStringList{"起動時のDraft情報が消えますが、よろしいですか？"});
    }
    box = SnapshotBox();
    // The new start-up box lists both posts of second/ and nothing from first/.
    QVERIFY(waitForSearchEnd(window.get(), &box));
    QVERIFY(box.shown);
    QVERIFY2(box.text.contains(drafted) && box.text.contains(parked) && !box.text.contains(firstPost),
             qPrintable(box.text));

    // Every post of the second folder loses its draft line, then gets it back.
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    // With an empty selection list the park removes b.md's draft line and adds an empty line at
    // the end.
    QVERIFY(runDraftCommand(window.get(), "btnPostpark"));
    QCOMPARE(fixture::contentOf(drafted), QByteArray("---\ntitle: b\n\n"));
    // Restore brings back b.md and c.md exactly; first/a.md is untouched and first/ gains no bak
    // folder.
    QVERIFY(runDraftCommand(window.get(), "btnOriginal"));
    // The park's plan box was the only box opened during the park and the restore.
    QCOMPARE(answerer.titles, QStringList{"draft:park実行"});
    QCOMPARE(fixture::contentOf(drafted), QByteArray("---\ndraft:\ntitle: b\n"));
    QCOMPARE(fixture::contentOf(parked), QByteArray("---\ndraft:park\ntitle: c\n"));
    QCOMPARE(fixture::contentOf(firstPost), QByteArray("---\ndraft:\ntitle: a\n"));
    QCOMPARE(fixture::entriesOf(first), QStringList{"a.md"});
}

void TestDraftWorkflow::batchStopsBetweenPosts_data()
{
    // Each row stops the batch in a different way: a second click on its button, Escape, or
    // closing the window.
    QTest::addColumn<QString>("command"); // the button that runs the batch
    QTest::addColumn<QString>("stop");    // what the user does while it runs

    QTest::newRow("park, 中止") << "btnPostpark" << "click";
    QTest::newRow("restore, 中止") << "btnOriginal" << "click";
    QTest::newRow("park, Escape") << "btnPostpark" << "Escape";
    QTest::newRow("park, closing the window") << "btnPostpark" << "close";
}

void TestDraftWorkflow::batchStopsBetweenPosts()
{
    QFETCH(QString, command);
    QFETCH(QString, stop);
    const bool restore = command == "btnOriginal";
    QTemporaryDir site;
    QVERIFY(site.isValid());
    // 40 posts make a batch long enough for a stop to land after the first post and before the
    // last.
    const int total = 40;
    QMap<QString, QByteArray> posts;
    for (int i = 0; i < total; ++i)
        posts.insert(site.filePath(QStringLiteral("p%1.md").arg(i)), "---\ndraft:\ntitle: t\n\n");
    QVERIFY(writePosts(posts));

    const auto window = shownWindow();
    QVERIFY(searchFolder(window.get(), site.path()));
    // Answers the park's plan box; in a restore row that box belongs to the park run first.
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    // A restore is stopped after a whole park has taken every draft line.
    if (restore) {
        QVERIFY(runDraftCommand(window.get(), "btnPostpark"));
        // The expected bytes become the parked form, so "rewritten" below counts only the
        // restore's writes.
        for (auto it = posts.begin(); it != posts.end(); ++it)
            it.value() = "---\ntitle: t\n\n";
    }
    // A full park has written one backup per post, 40, before the restore starts.
    const int backupsBefore = restore ? total : 0;
    auto *button = child<QPushButton>(window.get(), qPrintable(command));
    auto *other = child<QPushButton>(window.get(), restore ? "btnPostpark" : "btnOriginal");
    auto *search = child<QPushButton>(window.get(), "pushButton");
    auto *folderButton = child<QPushButton>(window.get(), "pb_path");
    // The menu bar's second action is taken as the help menu, confirmed by its text.
    QAction *helpMenu = window->menuBar()->actions().value(1);
    QVERIFY(helpMenu && helpMenu->text().contains(QStringLiteral("ヘルプ")));
    auto *results = child<GrepEditor>(window.get(), "resultEdit");
    const QString label = button->text();
    const QString shownResults = results->toPlainText();

    // What the user sees and does once the batch runs: the window handles
    // its events between two posts.
    QString buttonText;
    bool searchEnabled = true;
    bool otherEnabled = true;
    bool dialogsEnabled = true; // the folder chooser and the help menu's boxes
    QTimer user;
    // With an interval of 0 the lambda runs on each pass of the event loop. It returns until the
    // button shows another label and, for a park, until the plan box has been answered.
    connect(&user, &QTimer::timeout, [&] {
        // A park's plan runs first, and is answered before the park.
        if (button->text() == label || (!restore && answerer.titles.size() < 1))
            return;
        // Stopped at once so the state is read and the stop sent only once.
        user.stop();
        buttonText = button->text();
        searchEnabled = search->isEnabled();
        otherEnabled = other->isEnabled();
        dialogsEnabled = folderButton->isEnabled() || helpMenu->isEnabled();
        // Return in the path box would start a search if the button did.
        typeSearchPath(window.get(), site.path());
        if (stop == "click") {
            // The button is clicked twice in a row; the checks below still require a part-done
            // batch and unchanged results.
            QTest::mouseClick(button, Qt::LeftButton);
            QTest::mouseClick(button, Qt::LeftButton);
        } else if (stop == "Escape") {
            QTest::keyClick(results, Qt::Key_Escape);
        } else {
            window->close();
        }
    });
    // Started before the click so it is already pending when the batch runs the event loop.
    user.start(0);
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_COMPARE(button->text(), label);

    // While the batch ran, the button read 中止, and the search button, the other batch button and
    // both dialog triggers were disabled.
    QCOMPARE(buttonText, QStringLiteral("中止"));
    QVERIFY(!searchEnabled);
    QVERIFY(!otherEnabled);
    QVERIFY(!dialogsEnabled);
    QStringList rewritten;
    for (auto it = posts.begin(); it != posts.end(); ++it) {
        if (fixture::contentOf(it.key()) != it.value())
            rewritten << it.key();
    }
    // done counts posts whose bytes changed; a stop between posts means 0 < done < 40.
    const int done = rewritten.size();
    QVERIFY2(done > 0 && done < total, qPrintable(QString::number(done)));
    // The backups, and the journal of the rewrites.
    QCOMPARE(fixture::entriesOf(site.filePath("bak")).size(), backupsBefore + done + 1);
    // Neither the batch nor the typed path with Return changed the result pane.
    QCOMPARE(results->toPlainText(), shownResults);
    // The park's plan was the only box answered.
    QCOMPARE(answerer.titles, QStringList{"draft:park実行"});
    // A closed window ends the test here, and no status message is checked.
    if (stop == "close") {
        QVERIFY(!window->isVisible());
        return;
    }
    const QString tally = restore ? QStringLiteral("起動時の内容に %1 件、draft:park に 0 件、draft: に 0 件、"
                                                   "draft 行を削除 0 件、そのまま 0 件、書き換えず 0 件")
                                  : QStringLiteral("draft:park に 0 件、draft 行を削除 %1 件、"
                                                   "そのまま 0 件、書き換えず 0 件");
    // A park stopped after 7 posts reads "中止しました（40 件中 7 件まで）：" followed by the tally with 7 in
    // its count.
    QCOMPARE(window->statusBar()->currentMessage(),
             QStringLiteral("中止しました（%1 件中 %2 件まで）：").arg(total).arg(done) + tally.arg(done));
    // After the stop, every control is enabled again and the window stays open.
    QVERIFY(search->isEnabled());
    QVERIFY(other->isEnabled());
    QVERIFY(folderButton->isEnabled() && helpMenu->isEnabled());
    QVERIFY(window->isVisible());
}

// QTEST_MAIN provides main, which creates the application object and runs every slot.
QTEST_MAIN(TestDraftWorkflow)
#include "tst_draftworkflow.moc"
