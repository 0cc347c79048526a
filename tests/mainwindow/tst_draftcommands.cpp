/*
 * Drives the main window's park, restore and clear buttons with QtTest on real files in temporary
 * folders. It checks file bytes, the bak folder, status-bar messages and the message boxes
 * answered along the way. Most tests build a site, open a window with shownWindow and search it
 * with searchFolder, so the start-up draft states are recorded. They then click a button and wait
 * until its label returns to the idle text, which marks the end of the batch. A MessageBoxAnswerer
 * made before a click answers and records every box that opens while it lives, so its scope
 * decides which boxes each check sees.
 */
#include "AppConfig.h"
#include "GrepEditor.h"
#include "MainWindow.h"
#include "DraftFixture.h"
#include "FrontMatter.h"
#include "FrontMatterRewrite.h"
#include "SiteFixture.h"
#include "WindowTestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>


// The park, restore and clear buttons driven as the user drives them.
class TestDraftCommands : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Each slot below is one test case; QtTest runs them in declaration order and calls init
    // before and cleanup after each one.
    void parkBeforeAnySearchDoesNothing();
    void clearEmptiesTheSelectionList();
    void parkKeepsTheChosenPostAndRestoreReturnsToTheStart();
    void parkWithEmptySelectionAsksThenRemovesEveryDraftLineTwiceAlike();
    void postWithCrOnlyLineBreaksIsListedParkedAndRestored();
    void longStartupDraftListFitsOnTheScreen();
    void siteWithoutDraftLinesAtStartUpIsRestoredAfterAPark();
    void previewShowsThePostAsRewrittenNotAsItWas();
    void unsavedPreviewEditsAreOfferedBeforeTheBatch_data();
    void unsavedPreviewEditsAreOfferedBeforeTheBatch();
    void generatedSiteParkedTwiceThenRestoredToItsStartStates();
    void parkDuringASearchAbortsItAndWritesNothing();
    void parkWhileAnotherRunWritesTheSiteIsRefused();
};

namespace {

/// Clicks the park button and waits until the batch is over.
void clickPark(MainWindow *window)
{
    // A failed QVERIFY here only returns from this helper; QtTest records the failure, but the
    // calling test goes on to its next lines.
    QVERIFY(runDraftCommand(window, "btnPostpark"));
}

} // namespace

void TestDraftCommands::init()
{
    // The settings files are deleted and AppConfig reloaded from the executable's folder, so
    // nothing an earlier test wrote carries over; a failed removal fails the test before it
    // starts.
    QVERIFY(removeSettingsFiles(QCoreApplication::applicationDirPath()));
    AppConfig::instance().load(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
}

void TestDraftCommands::cleanup()
{
    // Removed again afterwards, so the next test or run finds none of this test's settings.
    QVERIFY(removeSettingsFiles(QCoreApplication::applicationDirPath()));
}

void TestDraftCommands::parkBeforeAnySearchDoesNothing()
{
    QTemporaryDir site;
    QVERIFY(site.isValid());
    const QString post = site.filePath("a.md");
    QVERIFY(fixture::writeFile(post, "---\ndraft:\n"));

    const auto window = shownWindow();
    // Only the path box's text is set and no search runs, so the window has no recorded start-up
    // states and no result list for the park to act on.
    child<QComboBox>(window.get(), "le_pathmask")->setEditText(site.path());
    // The answerer would answer any box, so finding its texts empty afterwards proves the click
    // opened none.
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    QTest::mouseClick(child<QPushButton>(window.get(), "btnPostpark"), Qt::LeftButton);

    // Nothing was written: the post keeps its bytes, no bak folder appears, the button shows its
    // idle label and the status bar stays blank.
    QCOMPARE(fixture::contentOf(post), QByteArray("---\ndraft:\n"));
    QCOMPARE(QDir(site.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"a.md"});
    QCOMPARE(child<QPushButton>(window.get(), "btnPostpark")->text(), QStringLiteral("draft:park実行"));
    QCOMPARE(window->statusBar()->currentMessage(), QString());
    QVERIFY(answerer.texts.isEmpty());
}

void TestDraftCommands::clearEmptiesTheSelectionList()
{
    const auto window = shownWindow();
    auto *selection = child<GrepEditor>(window.get(), "noPostparkEdit");
    // The selection list takes typed text, so a path line typed by hand is what the clear button
    // must empty.
    selection->setFocus();
    QTest::keyClicks(selection, QStringLiteral("::/site/a.md"));
    QCOMPARE(selection->toPlainText(), QStringLiteral("::/site/a.md"));
    QTest::mouseClick(child<QPushButton>(window.get(), "btnClear"), Qt::LeftButton);
    QCOMPARE(selection->toPlainText(), QString());
}

void TestDraftCommands::parkKeepsTheChosenPostAndRestoreReturnsToTheStart()
{
    QTemporaryDir site;
    QVERIFY(site.isValid());
    const QString drafted = site.filePath("a.md");
    const QString parked = site.filePath("b.md");
    const QString plain = site.filePath("c.md");
    // Three start states: a.md has a draft line with a value, b.md the park value and c.md no
    // draft line; the search lists the first two but not c.md.
    QVERIFY(fixture::writeFile(drafted, "---\ndraft: true\ntitle: a\n---\n"));
    QVERIFY(fixture::writeFile(parked, "---\ndraft:park\ntitle: b\n---\n"));
    QVERIFY(fixture::writeFile(plain, "---\ntitle: c\n---\n"));

    const auto window = shownWindow();
    SnapshotBox report;
    QVERIFY(searchFolder(window.get(), site.path(), &report));
    QVERIFY2(report.text.contains(drafted) && report.text.contains(parked) && !report.text.contains(plain),
             qPrintable(report.text));

    // The user keeps a.md by double-clicking its file line, then parks.
    auto *results = child<GrepEditor>(window.get(), "resultEdit");
    const int fileLine = lineOf(results, "::" + drafted);
    QVERIFY(fileLine >= 0);
    // clickLine leaves the text cursor on the file line, so a double-click at the centre of the
    // cursor rectangle lands on that same line.
    clickLine(results, fileLine);
    QTest::mouseDClick(results->viewport(), Qt::LeftButton, Qt::NoModifier,
                       results->cursorRect().center());
    // The double-click copies the file line, with its leading "::", into the selection list as its
    // only line.
    QCOMPARE(child<GrepEditor>(window.get(), "noPostparkEdit")->toPlainText(), "::" + drafted);
    {
        // The park shows one plan box, titled with the button label; Ok confirms it, and
        // QTRY_COMPARE waits until the label returns at the end of the batch.
        MessageBoxAnswerer answerer(QMessageBox::Ok);
        QTest::mouseClick(child<QPushButton>(window.get(), "btnPostpark"), Qt::LeftButton);
        QTRY_COMPARE(child<QPushButton>(window.get(), "btnPostpark")->text(), QStringLiteral("draft:park実行"));
        QCOMPARE(answerer.titles, QStringList{"draft:park実行"});
    }
    // The draft line is removed and the file gains one extra line break at its end: "---\n"
    // becomes "---\n\n".
    QCOMPARE(fixture::contentOf(drafted), QByteArray("---\ntitle: a\n---\n\n"));
    // Already parked: not written, not even for the line break at its end.
    QCOMPARE(fixture::contentOf(parked), QByteArray("---\ndraft:park\ntitle: b\n---\n"));
    QCOMPARE(fixture::contentOf(plain), QByteArray("---\ntitle: c\n---\n")); // no hits: not touched
    // Before a.md is rewritten, its old bytes are saved as bak/a.md.bak.1 under the site folder.
    QCOMPARE(fixture::contentOf(site.filePath("bak/a.md.bak.1")), QByteArray("---\ndraft: true\ntitle: a\n---\n"));

    {
        MessageBoxAnswerer answerer(QMessageBox::Ok);
        auto *restore = child<QPushButton>(window.get(), "btnOriginal");
        // Restore is enabled because the search recorded the start-up states.
        QVERIFY(restore->isEnabled());
        QTest::mouseClick(restore, Qt::LeftButton);
        QTRY_COMPARE(restore->text(), QStringLiteral("起動時のdraftに戻す"));
        // Restore ran without opening any box; any box, even one answered Ok, would have been
        // recorded.
        QVERIFY2(answerer.texts.isEmpty(), qPrintable(answerer.texts.join('\n')));
    }
    // The drafted post back byte for byte, the value of its draft line and the end of the file too.
    QCOMPARE(fixture::contentOf(drafted), QByteArray("---\ndraft: true\ntitle: a\n---\n"));
    // The parked post was already as park and restore would have it: left alone.
    QCOMPARE(fixture::contentOf(parked), QByteArray("---\ndraft:park\ntitle: b\n---\n"));
    // The restore's write of a.md adds a second backup numbered .2, b.md was never written and has
    // no backup, and postpark.journal lies beside them.
    QCOMPARE(QDir(site.filePath("bak")).entryList(QDir::Files),
             (QStringList{"a.md.bak.1", "a.md.bak.2", "postpark.journal"}));
}

void TestDraftCommands::parkWithEmptySelectionAsksThenRemovesEveryDraftLineTwiceAlike()
{
    QTemporaryDir site;
    QVERIFY(site.isValid());
    const QString drafted = site.filePath("a.md");
    const QString parked = site.filePath("b.md");
    // a.md uses CRLF line breaks and b.md LF; neither has a closing "---" line.
    QVERIFY(fixture::writeFile(drafted, "---\r\ndraft: true\r\ntitle: a\r\n"));
    QVERIFY(fixture::writeFile(parked, "---\ndraft:park\ntitle: b\n"));

    const auto window = shownWindow();
    QVERIFY(searchFolder(window.get(), site.path()));
    auto *park = child<QPushButton>(window.get(), "btnPostpark");
    // Return takes Cancel, the default when every draft line would go: nothing is written.
    {
        // NoButton makes the answerer press Return, which takes the box's default button, Cancel
        // here.
        MessageBoxAnswerer answerer(QMessageBox::NoButton);
        QTest::mouseClick(park, Qt::LeftButton);
        QTRY_COMPARE(park->text(), QStringLiteral("draft:park実行"));
        QCOMPARE(answerer.titles, QStringList{"draft:park実行"});
        // With an empty selection list, the plan box warns that the draft lines of both posts with
        // hits (2) will be removed.
        QVERIFY2(answerer.texts.first().startsWith(QStringLiteral("選択リストが空なので、検索で該当行のあった 2 件の記事"
                                                                  "すべてから draft 行を削除します。")),
                 qPrintable(answerer.texts.first()));
        QCOMPARE(answerer.icons.first(), QMessageBox::Warning);
        QCOMPARE(fixture::contentOf(drafted), QByteArray("---\r\ndraft: true\r\ntitle: a\r\n"));
        // Cancel leaves no trace; not even the bak folder is created.
        QVERIFY(!QDir(site.filePath("bak")).exists());
    }
    // The second park finds nothing to change, writes nothing and says so.
    const QStringList told{"セーブしました：draft:park に 0 件、draft 行を削除 2 件、"
                           "そのまま 0 件、書き換えず 0 件",
                           "書き換えたファイルはありません：draft:park に 0 件、draft 行を削除 0 件、"
                           "そのまま 2 件、書き換えず 0 件"};
    // Round 1 removes both draft lines, b.md's park value included, because an empty list keeps
    // nothing. Round 2 finds nothing to change: the same bytes, the same two .bak.1 backups, and a
    // status that counts 2 posts left as they were.
    for (int round = 1; round <= 2; ++round) {
        MessageBoxAnswerer answerer(QMessageBox::Ok);
        QTest::mouseClick(park, Qt::LeftButton);
        QTRY_COMPARE(park->text(), QStringLiteral("draft:park実行"));
        QCOMPARE(answerer.titles, QStringList{"draft:park実行"});
        // The added empty line uses the file's own CRLF break.
        QCOMPARE(fixture::contentOf(drafted), QByteArray("---\r\ntitle: a\r\n\r\n"));
        QCOMPARE(fixture::contentOf(parked), QByteArray("---\ntitle: b\n\n"));
        QCOMPARE(window->statusBar()->currentMessage(), told.at(round - 1));
        QCOMPARE(QDir(site.filePath("bak")).entryList(QDir::Files),
                 (QStringList{"a.md.bak.1", "b.md.bak.1", "postpark.journal"}));
    }
}

void TestDraftCommands::postWithCrOnlyLineBreaksIsListedParkedAndRestored()
{
    QTemporaryDir site;
    QVERIFY(site.isValid());
    const QString post = site.filePath("a.md");
    QVERIFY(fixture::writeFile(post, "---\rdraft: true\rtitle: a\r---\r"));

    const auto window = shownWindow();
    SnapshotBox report;
    QVERIFY(searchFolder(window.get(), site.path(), &report));
    QVERIFY2(report.text.contains(post), qPrintable(report.text));
    // Its lines are counted at its own line breaks, in the result and the preview alike.
    auto *results = child<GrepEditor>(window.get(), "resultEdit");
    const int hit = lineOf(results, hitLine(2, 1, "draft: true"));
    QVERIFY(hit >= 0);
    clickLine(results, hit);
    auto *preview = child<GrepEditor>(window.get(), "previewEdit");
    // The preview shows the post with \n breaks, and the caret is on block 1, the second line,
    // where the hit is.
    QCOMPARE(preview->toPlainText(), QStringLiteral("---\ndraft: true\ntitle: a\n---\n"));
    QCOMPARE(preview->textCursor().blockNumber(), 1);

    {
        MessageBoxAnswerer answerer(QMessageBox::Ok);
        clickPark(window.get());
        QCOMPARE(answerer.titles, QStringList{"draft:park実行"});
    }
    // The rewrite keeps lone \r breaks, including the one for the empty line it adds at the end.
    QCOMPARE(fixture::contentOf(post), QByteArray("---\rtitle: a\r---\r\r"));
    {
        MessageBoxAnswerer answerer(QMessageBox::Ok);
        QVERIFY(runDraftCommand(window.get(), "btnOriginal"));
        QVERIFY2(answerer.texts.isEmpty(), qPrintable(answerer.texts.join('\n')));
    }
    QCOMPARE(fixture::contentOf(post), QByteArray("---\rdraft: true\rtitle: a\r---\r"));
}

void TestDraftCommands::longStartupDraftListFitsOnTheScreen()
{
    QTemporaryDir site;
    QVERIFY(site.isValid());
    QStringList posts;
    // 60 drafted and 3 parked posts give the start-up box a long list.
    for (int i = 0; i < 60; ++i) {
        posts << site.filePath(QStringLiteral("drafted-%1.md").arg(i));
        QVERIFY(fixture::writeFile(posts.last(), "---\ndraft: true\n---\n"));
    }
    for (int i = 0; i < 3; ++i) {
        posts << site.filePath(QStringLiteral("parked-%1.md").arg(i));
        QVERIFY(fixture::writeFile(posts.last(), "---\ndraft:park\n---\n"));
    }

    const auto window = shownWindow();
    SnapshotBox report;
    QVERIFY(searchFolder(window.get(), site.path(), &report));

    // The box's size, taken when it was shown, must be no taller than the screen's available
    // height.
    QVERIFY2(report.size.height() <= window->screen()->availableGeometry().height(),
             qPrintable(QStringLiteral("%1 high").arg(report.size.height())));
    // The main text gives the counts 60 and 3, while every path appears in the details as a line
    // ending in '\n'.
    QVERIFY2(report.text.contains(QStringLiteral("60 個")) && report.text.contains(QStringLiteral("3 個")),
             qPrintable(report.text));
    for (const QString &post : qAsConst(posts))
        QVERIFY2(report.details.contains(post + QLatin1Char('\n')), qPrintable(post));
    // Restore is enabled once the start-up states have been recorded.
    QVERIFY(child<QPushButton>(window.get(), "btnOriginal")->isEnabled());
}

void TestDraftCommands::siteWithoutDraftLinesAtStartUpIsRestoredAfterAPark()
{
    QTemporaryDir site;
    QVERIFY(site.isValid());
    const QString kept = site.filePath("a.md");
    const QString parked = site.filePath("b.md");
    const QByteArray keptBytes("---\ncategories: [a]\ntitle: a\n---\n");
    // b.md uses CRLF and has no final line break; the restore must bring back exactly these bytes.
    const QByteArray parkedBytes("---\r\ncategories: [b]\r\ntitle: b\r\n---");
    QVERIFY(fixture::writeFile(kept, keptBytes));
    QVERIFY(fixture::writeFile(parked, parkedBytes));

    const auto window = shownWindow();
    QVERIFY(searchFolder(window.get(), site.path()));
    // No draft line to remember, but a park may give the posts one.
    auto *restore = child<QPushButton>(window.get(), "btnOriginal");
    // Restore is enabled even though no post had a draft line at start-up.
    QVERIFY(restore->isEnabled());
    // With a.md kept, b.md is the post the park gives a draft:park line.
    QVERIFY(keepPost(window.get(), kept));
    {
        MessageBoxAnswerer answerer(QMessageBox::Ok);
        QVERIFY(runDraftCommand(window.get(), "btnPostpark"));
    }
    QVERIFY(fixture::contentOf(parked).contains("draft:park"));

    MessageBoxAnswerer answerer(QMessageBox::Ok);
    QVERIFY(runDraftCommand(window.get(), "btnOriginal"));
    QVERIFY2(answerer.texts.isEmpty(), qPrintable(answerer.texts.join('\n')));
    // Restore writes b.md back to its exact start bytes, without the draft line the park added;
    // a.md was never changed.
    QCOMPARE(fixture::contentOf(parked), parkedBytes);
    QCOMPARE(fixture::contentOf(kept), keptBytes);
}

void TestDraftCommands::previewShowsThePostAsRewrittenNotAsItWas()
{
    QTemporaryDir site;
    QVERIFY(site.isValid());
    const QString post = site.filePath("a.md");
    QVERIFY(fixture::writeFile(post, "---\ndraft: true\ntitle: a\n---\n"));

    const auto window = shownWindow();
    QVERIFY(searchFolder(window.get(), site.path()));
    auto *results = child<GrepEditor>(window.get(), "resultEdit");
    const int hit = lineOf(results, hitLine(2, 1, "draft: true"));
    QVERIFY(hit >= 0);
    clickLine(results, hit);
    auto *preview = child<GrepEditor>(window.get(), "previewEdit");
    QCOMPARE(preview->toPlainText(), QStringLiteral("---\ndraft: true\ntitle: a\n---\n"));

    auto *park = child<QPushButton>(window.get(), "btnPostpark");
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    QTest::mouseClick(park, Qt::LeftButton);
    QTRY_COMPARE(park->text(), QStringLiteral("draft:park実行"));
    // After the park the preview reloads the rewritten file, and the caret stays on block 1.
    QCOMPARE(preview->toPlainText(), QStringLiteral("---\ntitle: a\n---\n\n"));
    QCOMPARE(preview->textCursor().blockNumber(), 1);

    auto *restore = child<QPushButton>(window.get(), "btnOriginal");
    QTest::mouseClick(restore, Qt::LeftButton);
    QTRY_COMPARE(restore->text(), QStringLiteral("起動時のdraftに戻す"));
    // After the restore the preview shows the start text again.
    QCOMPARE(preview->toPlainText(), QStringLiteral("---\ndraft: true\ntitle: a\n---\n"));
}

void TestDraftCommands::unsavedPreviewEditsAreOfferedBeforeTheBatch_data()
{
    // Each row gives the button, the answer to the save question for the unsaved preview, a.md's
    // bytes after the batch and, when not empty, the reason the final box gives beside the path.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("named"); // why the box at the end names the post; empty: no box

    // Yes saves the typed x first; the park then removes the draft line and adds a line break
    // after the x.
    QTest::newRow("park, Yes saves first") << "btnPostpark" << QMessageBox::Yes
                                           << QByteArray("---\ntitle: a\n---\nx\n") << "";
    // No discards the x, so the park works on the saved file: the draft line goes and an empty
    // line is added.
    QTest::newRow("park, No drops the edits") << "btnPostpark" << QMessageBox::No
                                              << QByteArray("---\ntitle: a\n---\n\n") << "";
    QTest::newRow("park, Cancel parks nothing") << "btnPostpark" << QMessageBox::Cancel
                                                << QByteArray("---\ndraft: true\ntitle: a\n---\n") << "";
    // The saved edit is the user's change: it stays, and only the draft line goes back.
    QTest::newRow("restore, Yes saves first")
        << "btnOriginal" << QMessageBox::Yes << QByteArray("---\ndraft:\ntitle: a\n---\nx\n")
        << "起動時の内容から書き換えた記録がないため draft 行だけ戻しました";
    // Cancel ends the command before any write, so the file keeps its start bytes.
    QTest::newRow("restore, Cancel restores nothing")
        << "btnOriginal" << QMessageBox::Cancel << QByteArray("---\ndraft: true\ntitle: a\n---\n") << "";
}

void TestDraftCommands::unsavedPreviewEditsAreOfferedBeforeTheBatch()
{
    QFETCH(QString, button);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QByteArray, expected);
    QFETCH(QString, named);
    QTemporaryDir site;
    QVERIFY(site.isValid());
    const QString post = site.filePath("a.md");
    QVERIFY(fixture::writeFile(post, "---\ndraft: true\ntitle: a\n---\n"));

    // Made first, so that it also answers the question a closing window asks.
    MessageBoxAnswerer answerer(answer);
    const auto window = shownWindow();
    QVERIFY(searchFolder(window.get(), site.path()));
    // After the search, whose box of the start-up states it would keep: the
    // park's plan, once the edits are dealt with, and the box at the end.
    MessageBoxAnswerer okAnswerer(QMessageBox::Ok);
    auto *results = child<GrepEditor>(window.get(), "resultEdit");
    // A click on the file line loads the post into the preview.
    clickLine(results, lineOf(results, "::" + post));
    auto *preview = child<GrepEditor>(window.get(), "previewEdit");
    preview->setFocus();
    // Ctrl+End and then x append an x to the preview text, marking it modified without saving.
    QTest::keyClick(preview, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(preview, "x");

    auto *command = child<QPushButton>(window.get(), qPrintable(button));
    const QString label = command->text();
    QTest::mouseClick(command, Qt::LeftButton);
    QTRY_COMPARE(command->text(), label);

    // The first answerer recorded exactly one box, the save question with the post's path.
    QCOMPARE(answerer.texts, QStringList{post + " \nは修正されています。保存しますか？"});
    // Only a park whose save question was not cancelled shows its plan box. okAnswerer therefore
    // sees 0, 1 or 2 boxes: park with Yes gives 1 (the plan), restore with Yes gives 1 (the named
    // box), and Cancel gives 0.
    const bool planned = button == "btnPostpark" && answer != QMessageBox::Cancel;
    QCOMPARE(okAnswerer.texts.size(), int(planned) + int(!named.isEmpty()));
    if (planned)
        QCOMPARE(okAnswerer.titles.first(), QStringLiteral("draft:park実行"));
    if (!named.isEmpty())
        QVERIFY2(okAnswerer.texts.last().contains(post + "（" + named + "）"), qPrintable(okAnswerer.texts.last()));
    QCOMPARE(fixture::contentOf(post), expected);
    // The preview stays modified only when Cancel kept the edits; Yes saved them and No discarded
    // them.
    QCOMPARE(preview->document()->isModified(), answer == QMessageBox::Cancel);
}

void TestDraftCommands::generatedSiteParkedTwiceThenRestoredToItsStartStates()
{
    // The same generator run twice gives the same bytes: the second copy is
    // parked post by post through the rewrite itself, as the window must.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString site = dir.filePath("site");
    const QString expected = dir.filePath("expected");
    QString why;
    // Two identical trees come from the same seed: site is driven through the window, expected is
    // rewritten directly with rewriteFrontMatter.
    for (const QString &target : {site, expected})
        QVERIFY2(generateSite(target, {"--files", "300", "--seed", "11"}, why), qPrintable(why));
    const QList<ManifestEntry> posts = readManifest(site);
    QVERIFY(!posts.isEmpty());
    // The start bytes of every file, compared after the restore.
    const QMap<QString, QByteArray> start = fixture::treeOf(site);

    const auto window = shownWindow();
    SnapshotBox report;
    QVERIFY(searchFolder(window.get(), site, &report));
    QVERIFY(child<QPushButton>(window.get(), "btnOriginal")->isEnabled());

    // The user keeps one drafted post by double-clicking its file line.
    const ManifestEntry *kept = nullptr;
    // Only posts with hit lines count; misleadingSamples counts those whose manifest entry has a
    // non-empty sampleGuess, and at least one is required.
    int misleadingSamples = 0;
    for (const ManifestEntry &post : posts) {
        if (post.hitLines.isEmpty())
            continue;
        misleadingSamples += post.sampleGuess.isEmpty() ? 0 : 1;
        // The kept post is the first one with hits, front matter, a second line starting "draft:"
        // and the drafted state.
        if (!kept && post.frontMatter && post.secondLine.startsWith(QLatin1String("draft:"))
            && post.draftState == QLatin1String("drafted"))
            kept = &post;
    }
    QVERIFY(kept && misleadingSamples > 0);
    // The kept path appears in either the start-up box's text or its details.
    QVERIFY(report.text.contains(kept->path) || report.details.contains(kept->path));
    auto *results = child<GrepEditor>(window.get(), "resultEdit");
    clickLine(results, lineOf(results, "::" + kept->path));
    QTest::mouseDClick(results->viewport(), Qt::LeftButton, Qt::NoModifier, results->cursorRect().center());
    QCOMPARE(child<GrepEditor>(window.get(), "noPostparkEdit")->toPlainText(), "::" + kept->path);

    QMap<QString, QByteArray> afterFirstPark;
    // Each round the expected tree gets the same rewrite: Undraft for the kept post and Park for
    // every other post with hits. After round 2 the window's second park must match a second
    // rewrite.
    for (int round = 1; round <= 2; ++round) {
        MessageBoxAnswerer answerer(QMessageBox::Ok);
        clickPark(window.get());
        // Every post is read in its own codec, those whose first bytes alone
        // would mislead too: none is refused, and the plan is the only box.
        QCOMPARE(answerer.titles, QStringList{"draft:park実行"});
        // The plan counts no post as left unrewritten.
        QVERIFY2(answerer.texts.first().contains(QStringLiteral("書き換えず 0 件")), qPrintable(answerer.texts.first()));
        for (const ManifestEntry &post : posts) {
            if (!post.hitLines.isEmpty())
                rewriteFrontMatter(QString(post.path).replace(site, expected), &post == kept ? Undraft : Park,
                                   AppConfig::instance().detectionSettings());
        }
        // Journal files are left out of the comparison on both sides.
        const QStringList differing = fixture::differences(fixture::withoutJournals(fixture::treeOf(site)),
                                                           fixture::withoutJournals(fixture::treeOf(expected)));
        QVERIFY2(differing.isEmpty(), qPrintable(differing.join('\n')));
        if (round == 1)
            afterFirstPark = fixture::treeOf(site);
    }
    // A second park writes nothing: every draft line is as the first left it.
    QCOMPARE(fixture::differences(fixture::treeOf(site), afterFirstPark), QStringList());

    {
        MessageBoxAnswerer answerer(QMessageBox::Ok);
        QVERIFY(runDraftCommand(window.get(), "btnOriginal"));
        QVERIFY2(answerer.texts.isEmpty(), qPrintable(answerer.texts.join('\n')));
    }
    // Every post is back byte for byte, and searching again shows it in its start state.
    const QStringList differing = fixture::differences(fixture::withoutBackups(fixture::treeOf(site)),
                                                       fixture::withoutBackups(start));
    QVERIFY2(differing.isEmpty(), qPrintable(differing.join('\n')));
    // pushButton searches the same folder again; draftStateOfHits reads each post's state back
    // from its hit lines.
    QTest::mouseClick(child<QPushButton>(window.get(), "pushButton"), Qt::LeftButton);
    QVERIFY(waitForSearchEnd(window.get()));
    const ResultPane pane = readResultPane(results);
    QStringList wrong;
    for (const ManifestEntry &post : posts) {
        const QString state = draftStateOfHits(pane.hitsByFile.value(post.path));
        // Posts without hit lines are skipped; only posts with hits must show their start state.
        if (!post.hitLines.isEmpty() && state != post.draftState)
            wrong << QStringLiteral("%1: %2, not %3").arg(post.relativePath, state, post.draftState);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
}

void TestDraftCommands::parkDuringASearchAbortsItAndWritesNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString why;
    // A generated site of 300 posts gives the search enough work to still be running when the park
    // is clicked.
    QVERIFY2(generateSite(dir.path(), {"--files", "300", "--seed", "11"}, why), qPrintable(why));
    const QMap<QString, QByteArray> before = fixture::treeOf(dir.path());

    const auto window = shownWindow();
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    auto *pathBox = child<QComboBox>(window.get(), "le_pathmask");
    pathBox->setFocus();
    // Typing the path and pressing Return starts the search.
    QTest::keyClicks(pathBox, dir.path());
    QTest::keyClick(pathBox, Qt::Key_Return);
    auto *park = child<QPushButton>(window.get(), "btnPostpark");
    // Clicked before the event loop runs again, so the search is still on.
    QTest::mouseClick(park, Qt::LeftButton);

    // The search ends aborted: the first line after the last file's hits is the abort marker.
    QVERIFY(waitForSearchEnd(window.get()));
    const ResultPane pane = readResultPane(child<GrepEditor>(window.get(), "resultEdit"));
    QCOMPARE(pane.tail.value(0), QStringLiteral("/////////////////////// 中止しました ///////////////////////////"));
    QCOMPARE(park->text(), QStringLiteral("draft:park実行"));
    // The tree is byte for byte as before and the button is idle, so no park ran.
    QCOMPARE(fixture::differences(fixture::treeOf(dir.path()), before), QStringList());
}

// A park from the command line holds the site's backup folder: the
// window's park waits a moment, then writes nothing and says who holds it.
void TestDraftCommands::parkWhileAnotherRunWritesTheSiteIsRefused()
{
    QTemporaryDir site;
    QVERIFY(site.isValid());
    const QString drafted = site.filePath("a.md");
    const QByteArray start("---\ndraft: true\ntitle: a\n---\n");
    QVERIFY(fixture::writeFile(drafted, start));
    // bak is made first so the lock file can be created inside it.
    QVERIFY(QDir(site.path()).mkdir("bak"));
    const auto window = shownWindow();
    QVERIFY(searchFolder(window.get(), site.path()));

    // The test plays the other run: it creates bak/postpark.lock, writes a holder line, and holds
    // an exclusive flock on it until the close below.
    const int lock = ::open(QFile::encodeName(site.filePath("bak/postpark.lock")).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    QVERIFY(lock >= 0);
    // The holder line gives the process number and command line; the expected refusal quotes both,
    // 4242 and "postpark-cli park <site>".
    const QByteArray holder = "4242 postpark-cli park " + QFile::encodeName(site.path()) + '\n';
    QVERIFY(::write(lock, holder.constData(), size_t(holder.size())) == holder.size());
    QVERIFY(::flock(lock, LOCK_EX) == 0);
    const QString refusal = QStringLiteral("ほかの postpark（プロセス 4242: postpark-cli park %1）が %1/bak "
                                           "に書き込んでいるため、何も書き換えていません")
                                .arg(site.path());
    {
        MessageBoxAnswerer answerer(QMessageBox::Ok);
        clickPark(window.get());
        // The park returns to idle after the refusal instead of waiting for the lock to be
        // released.
        QTRY_COMPARE(child<QPushButton>(window.get(), "btnPostpark")->text(), QStringLiteral("draft:park実行"));
        QVERIFY2(!answerer.texts.isEmpty() && answerer.texts.constLast().startsWith(refusal),
                 qPrintable(answerer.texts.join('\n')));
    }
    ::close(lock);
    // The status bar repeats the refusal.
    QVERIFY(window->statusBar()->currentMessage().startsWith(refusal));
    QCOMPARE(fixture::contentOf(drafted), start);
    // bak holds only the lock file: no backup and no journal were written.
    QCOMPARE(QDir(site.filePath("bak")).entryList(QDir::Files), QStringList{"postpark.lock"});
}

// QTEST_MAIN provides main, which creates the application object the windows need and runs every
// slot.
QTEST_MAIN(TestDraftCommands)
#include "tst_draftcommands.moc"
