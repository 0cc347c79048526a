/*
 * Checks through the main window which posts the start-up snapshot covers: a first search without
 * subfolders, then a wider one with chk_subdir checked, and a first search stopped by Escape
 * before its end. Each test builds posts on disk, drives the window through shared helpers such as
 * searchFolder, waitForSearchEnd and runDraftCommand, and reads the snapshot message into a
 * SnapshotBox. The draft commands btnPostpark and btnOriginal then show whether the snapshot
 * restores every post. init and cleanup remove the settings files next to the test binary, so each
 * test starts from a freshly loaded AppConfig.
 */
#include "AppConfig.h"
#include "DraftFixture.h"
#include "GrepEditor.h"
#include "MainWindow.h"
#include "SiteFixture.h"
#include "WindowTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// What the start-up snapshot covers: the folder with or without its
// subfolders, and a first search that was stopped before its end.
class TestSnapshotScope : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void searchWithSubfoldersAddedAsks_data();
    void searchWithSubfoldersAddedAsks();
    void stoppedFirstSearchIsCompletedByTheNextFullOne();
};

void TestSnapshotScope::init()
{
    // Settings are removed before the load so AppConfig starts from its defaults rather than from
    // what an earlier test's window saved.
    QVERIFY(removeSettingsFiles(QCoreApplication::applicationDirPath()));
    AppConfig::instance().load(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
}

void TestSnapshotScope::cleanup()
{
    // Removed again so no later test picks up the settings this test's window wrote.
    QVERIFY(removeSettingsFiles(QCoreApplication::applicationDirPath()));
}

void TestSnapshotScope::searchWithSubfoldersAddedAsks_data()
{
    // Each row gives the answer to the question the wider search raises; the No row ends its
    // checks right after that question.
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::newRow("No: nothing starts") << QMessageBox::No;
    QTest::newRow("Yes: the wider search is the start-up state") << QMessageBox::Yes;
}

void TestSnapshotScope::searchWithSubfoldersAddedAsks()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QTemporaryDir site;
    QVERIFY(site.isValid());
    const QString top = site.filePath("top.md");
    const QString deep = site.filePath("sub/deep.md");
    QVERIFY(QDir(site.path()).mkdir("sub"));
    // top.md has an empty draft value and sub/deep.md has draft:park, so after btnPostpark and
    // btnOriginal each file's restored bytes can be told apart.
    QVERIFY(fixture::writeFile(top, "---\ndraft:\n---\n"));
    QVERIFY(fixture::writeFile(deep, "---\ndraft:park\n---\n"));

    const auto window = shownWindow();
    auto *subdirs = child<QCheckBox>(window.get(), "chk_subdir");
    auto *results = child<GrepEditor>(window.get(), "resultEdit");
    // Unchecked first, so the first search sees only top.md and the snapshot leaves deep.md out.
    subdirs->setChecked(false);
    SnapshotBox box;
    QVERIFY(searchFolder(window.get(), site.path(), &box));
    QVERIFY(box.text.contains(top) && !box.text.contains(deep));

    // Without subfolders again, the snapshot covers the search: no question.
    {
        // The answerer records the text of every message box shown; an empty list proves the
        // repeated narrower search asked nothing.
        MessageBoxAnswerer answerer(answer);
        QVERIFY(searchFolder(window.get(), site.path()));
        QVERIFY(answerer.texts.isEmpty());
    }
    subdirs->setChecked(true);
    // Kept to prove that a No answer leaves the result pane untouched.
    const QString shown = results->toPlainText();
    {
        MessageBoxAnswerer answerer(answer);
        // Typing the path with subfolders on is expected to raise exactly the one question before
        // any search starts.
        typeSearchPath(window.get(), site.path());
        QCOMPARE(answerer.texts, QStringList{"起動時のDraft情報が消えますが、よろしいですか？"});
    }
    if (answer == QMessageBox::No) {
        QCOMPARE(results->toPlainText(), shown);
        return;
    }
    // Reset so the snapshot check reads only the message of the wider search.
    box = SnapshotBox();
    QVERIFY(waitForSearchEnd(window.get(), &box));
    QVERIFY2(box.text.contains(top) && box.text.contains(deep), qPrintable(box.text));

    // The deeper post is parked and restored with the others.
    MessageBoxAnswerer planAnswerer(QMessageBox::Ok);
    // btnPostpark is expected to strip deep.md's draft line, and btnOriginal to bring both files
    // back byte for byte, which holds only if the snapshot now includes deep.md.
    QVERIFY(runDraftCommand(window.get(), "btnPostpark"));
    QCOMPARE(fixture::contentOf(deep), QByteArray("---\n---\n\n"));
    QVERIFY(runDraftCommand(window.get(), "btnOriginal"));
    QCOMPARE(fixture::contentOf(deep), QByteArray("---\ndraft:park\n---\n"));
    QCOMPARE(fixture::contentOf(top), QByteArray("---\ndraft:\n---\n"));
}

void TestSnapshotScope::stoppedFirstSearchIsCompletedByTheNextFullOne()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString why;
    // generateSite writes 300 posts from seed 11, and the manifest gives each post's path, hit
    // lines and draft state for the final check; why receives the reason on failure.
    QVERIFY2(generateSite(dir.path(), {"--files", "300", "--seed", "11"}, why), qPrintable(why));
    const QList<ManifestEntry> posts = readManifest(dir.path());

    // The search is stopped before the event loop runs again.
    const auto window = shownWindow();
    auto *pathBox = child<QComboBox>(window.get(), "le_pathmask");
    pathBox->setFocus();
    QTest::keyClicks(pathBox, dir.path());
    QTest::keyClick(pathBox, Qt::Key_Return);
    // Escape reaches the result pane straight after Return, with no event loop pass between, so
    // the first search is stopped early.
    QTest::keyClick(child<GrepEditor>(window.get(), "resultEdit"), Qt::Key_Escape);
    SnapshotBox box;
    QVERIFY(waitForSearchEnd(window.get(), &box));
    const ResultPane stopped = readResultPane(child<GrepEditor>(window.get(), "resultEdit"));
    // A stopped search's tail starts with the abort line rather than the end line.
    QCOMPARE(stopped.tail.value(0), QStringLiteral("/////////////////////// 中止しました ///////////////////////////"));
    // The snapshot message need not show after a stopped search; when it does, it must carry the
    // note about the stopped search.
    if (box.shown)
        QVERIFY2(box.text.contains(QStringLiteral("検索を中止したため")), qPrintable(box.text));

    // The next search runs to its end and completes the start-up state.
    box = SnapshotBox();
    // pushButton starts a full search of the same folder, whose message must now show and lack
    // that note.
    QTest::mouseClick(child<QPushButton>(window.get(), "pushButton"), Qt::LeftButton);
    QVERIFY(waitForSearchEnd(window.get(), &box));
    QVERIFY(box.shown);
    QVERIFY2(!box.text.contains(QStringLiteral("検索を中止したため")), qPrintable(box.text));

    // Every post gets its start state back, those the stopped search missed too.
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    QVERIFY(runDraftCommand(window.get(), "btnPostpark"));
    QVERIFY(runDraftCommand(window.get(), "btnOriginal"));
    QTest::mouseClick(child<QPushButton>(window.get(), "pushButton"), Qt::LeftButton);
    QVERIFY(waitForSearchEnd(window.get()));
    const QMap<QString, QString> states = draftStatesInPane(child<GrepEditor>(window.get(), "resultEdit"));
    QStringList wrong;
    // Posts without hit lines are skipped; every other post's state in the pane must equal its
    // manifest draft state, which covers the posts the stopped search never reached, and each
    // mismatch is listed by relative path.
    for (const ManifestEntry &post : posts) {
        if (!post.hitLines.isEmpty() && states.value(post.path) != post.draftState)
            wrong << post.relativePath;
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
}

QTEST_MAIN(TestSnapshotScope)
#include "tst_snapshotscope.moc"
