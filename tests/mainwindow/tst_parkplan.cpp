/*
 * Checks that the confirmation box the park shows before writing agrees with what the park then
 * does, and checks the result pane's view that shows only posts with hit lines. init and cleanup
 * delete the settings files so each test starts from the defaults. Each test builds a site in a
 * temporary directory, opens a window with shownWindow, searches a folder and presses the park
 * button. A MessageBoxAnswerer answers each box and records its title, text and details. Counts
 * are read from the box and from the status bar with countAfter and compared, and snapshots of the
 * tree from fixture::treeOf taken before and after show which files changed.
 */
#include "AppConfig.h"
#include "DraftFixture.h"
#include "GrepEditor.h"
#include "MainWindow.h"
#include "PermissionChecks.h"
#include "ResultText.h"
#include "SiteFixture.h"
#include "WindowTestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

// The box that tells what a park will do before it writes anything, against
// what the park then does; and the view of the posts a park rewrites.
class TestParkPlan : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void planCountsAreTheParksTally_data();
    void planCountsAreTheParksTally();
    void postsAsTheyWereKeepTheirBytesAndGetNoBackup();
    void planNamesAStateTheGeneratorSetsForWholeFolders_data();
    void planNamesAStateTheGeneratorSetsForWholeFolders();
    void stoppingThePlanWritesNothing_data();
    void stoppingThePlanWritesNothing();
    void filteredViewPreviewsAndKeepsLikeTheFullOne();
};

namespace {

// The number after `label` in `text`, where the plan box and the status bar
// both say "<label> N 件" (the plan may add words before the number).
int countAfter(const QString &text, const QString &label)
{
    // The label is escaped, then any run of characters other than digits, a line break or the
    // ideographic comma may come before " N 件", so a number is never taken from a later clause or
    // line. For example, in "draft:park に 0 件、draft 行を削除 1 件", the label "draft 行を削除" gives 1.
    const QRegularExpressionMatch match =
        QRegularExpression(QRegularExpression::escape(label) + QStringLiteral("[^0-9\\n、]* (\\d+) 件")).match(text);
    // -1 means the label is missing, which is distinct from a count of zero.
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The lines of `pane` a user sees.
QStringList visibleLines(const GrepEditor *pane)
{
    // Hidden blocks are skipped, so when the filter is on, the list holds only what the filter
    // leaves showing.
    QStringList lines;
    for (QTextBlock block = pane->document()->begin(); block.isValid(); block = block.next()) {
        if (block.isVisible())
            lines << block.text();
    }
    return lines;
}

} // namespace

void TestParkPlan::init()
{
    // Deletes the settings files next to the test binary and reloads AppConfig from that folder,
    // so no earlier run's settings apply.
    QVERIFY(removeSettingsFiles(QCoreApplication::applicationDirPath()));
    AppConfig::instance().load(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
}

void TestParkPlan::cleanup()
{
    // Deleting the settings again keeps a value stored during the test, such as the hitpostsonly
    // box, from reaching the next test.
    QVERIFY(removeSettingsFiles(QCoreApplication::applicationDirPath()));
}

void TestParkPlan::planCountsAreTheParksTally_data()
{
    QTest::addColumn<bool>("readOnlyFolder"); // one folder of the site cannot be written
    QTest::newRow("generated site") << false;
    QTest::newRow("generated site with a read-only folder") << true;
}

void TestParkPlan::planCountsAreTheParksTally()
{
    QFETCH(bool, readOnlyFolder);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString site = dir.filePath("site");
    QString why;
    // A fixed seed and file count make the generator build the same 300-file site on every run; on
    // failure, why holds the reason.
    QVERIFY2(generateSite(site, {"--files", "300", "--seed", "11"}, why), qPrintable(why));
    const QList<ManifestEntry> posts = readManifest(site);
    QString kept;
    QString locked;
    QStringList lockedPosts;
    // kept becomes the first post with hit lines whose draft state is "drafted". With
    // readOnlyFolder, locked is the folder of the first other post with hit lines that lies
    // outside the site root and outside kept's folder. Later posts join lockedPosts only when they
    // are in that same folder.
    for (const ManifestEntry &post : posts) {
        if (post.hitLines.isEmpty())
            continue;
        const QString folder = QFileInfo(post.path).path();
        if (kept.isEmpty() && post.draftState == QLatin1String("drafted"))
            kept = post.path;
        else if (readOnlyFolder && folder != site && folder != QFileInfo(kept).path()
                 && (locked.isEmpty() || folder == locked)) {
            locked = folder;
            lockedPosts << post.path;
        }
    }
    QVERIFY(!kept.isEmpty());
    // Held to permissions as any user is, root included.
    std::unique_ptr<PermissionChecksEnforced> asAnyUser;
    if (readOnlyFolder) {
        QVERIFY(!lockedPosts.isEmpty());
        // Mode 0555 removes write permission from the folder itself. The posts inside keep their
        // own modes.
        QVERIFY(::chmod(QFile::encodeName(locked).constData(), 0555) == 0);
        asAnyUser = std::make_unique<PermissionChecksEnforced>();
        QVERIFY(asAnyUser->isValid());
    }
    // Keys are paths relative to the site, which is why the lookups below use relativeFilePath.
    const QMap<QString, QByteArray> before = fixture::treeOf(site);

    const auto window = shownWindow();
    QVERIFY(searchFolder(window.get(), site));
    // Marks kept as a post the park must leave alone; the plan's details must name it.
    QVERIFY(keepPost(window.get(), kept));
    // Ok lets the park go ahead once the plan box has been read.
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    QVERIFY(runDraftCommand(window.get(), "btnPostpark"));
    const QStringList titles = answerer.titles;
    // Ends the enforced permission checks as soon as the park has run.
    asAnyUser.reset();

    QVERIFY(titles.contains(QStringLiteral("draft:park実行")));
    // The plan's text and details are found by the position of the plan box's title, so other
    // boxes recorded before or after it do not matter.
    const QString plan = answerer.texts.at(titles.indexOf(QStringLiteral("draft:park実行")));
    const QString details = answerer.details.at(titles.indexOf(QStringLiteral("draft:park実行")));
    const QString tally = window->statusBar()->currentMessage();
    // For each of the four labels, the plan must show a count, and that count must equal the one
    // the status bar gives after the park. Without the >= 0 check, a label missing from both would
    // pass as -1 == -1.
    for (const char *label : {"draft:park に", "draft 行を削除", "そのまま", "書き換えず"}) {
        QVERIFY2(countAfter(plan, label) >= 0, qPrintable(plan));
        QCOMPARE(countAfter(plan, label), countAfter(tally, label));
    }
    // The seeded site gives exactly one post whose draft line is removed.
    QCOMPARE(countAfter(plan, "draft 行を削除"), 1);
    // kept must appear as a whole line of the details, followed by a line break or at the very
    // end, so a longer path that starts with kept does not count.
    QVERIFY2(details.contains(kept + QLatin1Char('\n')) || details.endsWith(kept), qPrintable(details));
    if (readOnlyFolder) {
        // Those of its posts the park would write are left alone, as the plan
        // says, and every post of it keeps its bytes.
        const QStringList leftAlone = details.split('\n').filter(QStringLiteral("（書き込めません）"));
        QVERIFY(!leftAlone.isEmpty());
        // The "書き換えず" count and the indented "書き込めません" count must both equal the number of marked
        // lines.
        QCOMPARE(countAfter(plan, "書き換えず"), leftAlone.size());
        QCOMPARE(countAfter(plan, "　　書き込めません"), leftAlone.size());
        for (const QString &line : leftAlone)
            QVERIFY2(line.startsWith(locked + QLatin1Char('/')), qPrintable(line));
        const QMap<QString, QByteArray> after = fixture::treeOf(site);
        for (const QString &post : qAsConst(lockedPosts)) {
            const QString relative = QDir(site).relativeFilePath(post);
            // A path missing from both snapshots compares as empty against empty.
            QCOMPARE(after.value(relative), before.value(relative));
        }
        // Restores write permission so the temporary directory can remove the folder's contents.
        QVERIFY(::chmod(QFile::encodeName(locked).constData(), 0755) == 0);
    } else {
        // Without a read-only folder, the plan reports no post as left unwritten.
        QCOMPARE(countAfter(plan, "書き換えず"), 0);
    }
}

void TestParkPlan::postsAsTheyWereKeepTheirBytesAndGetNoBackup()
{
    // Its draft line is not the second line: a park that removes draft lines
    // leaves it, and it would only have gained a line break at its end.
    QTemporaryDir site;
    QVERIFY(site.isValid());
    // title comes before draft here, so the draft line is the third line.
    const QByteArray asItIs = "---\ntitle: c\ndraft: true\n---\nbody\n";
    const QString post = site.filePath("c.md");
    const QString drafted = site.filePath("d.md");
    QVERIFY(fixture::writeFile(post, asItIs));
    // d.md has its draft line second, and it is the post whose draft line is removed.
    QVERIFY(fixture::writeFile(drafted, "---\ndraft: true\n---\n"));

    const auto window = shownWindow();
    QVERIFY(searchFolder(window.get(), site.path()));
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    QVERIFY(runDraftCommand(window.get(), "btnPostpark"));

    QCOMPARE(answerer.titles, QStringList{"draft:park実行"});
    // c.md must be listed under the "as it is" heading, with a count of one.
    QVERIFY2(answerer.details.first().contains(QStringLiteral("そのまま（書き込みません）（1 件）\n") + post),
             qPrintable(answerer.details.first()));
    QCOMPARE(window->statusBar()->currentMessage(),
             QStringLiteral("セーブしました：draft:park に 0 件、draft 行を削除 1 件、そのまま 1 件、書き換えず 0 件"));
    QCOMPARE(fixture::contentOf(post), asItIs);
    // The backup folder holds d.md's backup and the journal only; c.md gets no backup.
    QCOMPARE(fixture::entriesOf(site.filePath("bak")), (QStringList{"d.md.bak.1", "postpark.journal"}));
}

void TestParkPlan::planNamesAStateTheGeneratorSetsForWholeFolders_data()
{
    QTest::addColumn<QByteArray>("configuration"); // hugo.yaml above the posts
    QTest::addColumn<bool>("named");

    // A cascade under hugo.yaml that sets draft is expected to be named in the plan.
    QTest::newRow("a cascade of draft") << QByteArray("title: a\ncascade:\n  draft: true\n") << true;
    // Here draft sits under params and the cascade sets only banner, so no note is expected.
    QTest::newRow("a cascade of another key") << QByteArray("cascade:\n  banner: a.jpg\nparams:\n  draft: true\n")
                                              << false;
}

void TestParkPlan::planNamesAStateTheGeneratorSetsForWholeFolders()
{
    QFETCH(QByteArray, configuration);
    QFETCH(bool, named);
    QTemporaryDir site;
    QVERIFY(site.isValid());
    QVERIFY(fixture::writeFile(site.filePath("hugo.yaml"), configuration));
    QVERIFY(QDir().mkpath(site.filePath("content/posts")));
    QVERIFY(fixture::writeFile(site.filePath("content/posts/a.md"), "---\ndraft: false\ncategories: [x]\n---\n"));
    // Switches the site format to yaml-draft, which reads hugo.yaml.
    QVERIFY(SiteFormat::named(QStringLiteral("yaml-draft"), AppConfig::instance().siteFormat));

    const auto window = shownWindow();
    // Only the content folder is searched, so the configuration is found in the folder above it.
    QVERIFY(searchFolder(window.get(), site.filePath("content")));
    // Cancel stops the park at the plan, so only the plan's text is checked.
    MessageBoxAnswerer answerer(QMessageBox::Cancel);
    QVERIFY(runDraftCommand(window.get(), "btnPostpark"));

    QCOMPARE(answerer.titles, QStringList{"draft:park実行"});
    const QString note = site.filePath("hugo.yaml") + QStringLiteral(" の cascade がフォルダごとに draft を決めています");
    // The note must be present exactly when the row expects it to be.
    QVERIFY2(answerer.texts.first().contains(note) == named, qPrintable(answerer.texts.first()));
}

void TestParkPlan::stoppingThePlanWritesNothing_data()
{
    QTest::addColumn<QString>("stop"); // what the user does while the plan is made
    QTest::newRow("中止") << "click";
    QTest::newRow("Escape") << "Escape";
    QTest::newRow("closing the window") << "close";
}

void TestParkPlan::stoppingThePlanWritesNothing()
{
    QFETCH(QString, stop);
    QTemporaryDir site;
    QVERIFY(site.isValid());
    // Forty posts, each an unclosed front matter with an empty draft key.
    for (int i = 0; i < 40; ++i)
        QVERIFY(fixture::writeFile(site.filePath(QStringLiteral("p%1.md").arg(i)), "---\ndraft:\n"));
    const QMap<QString, QByteArray> before = fixture::treeOf(site.path());

    const auto window = shownWindow();
    QVERIFY(searchFolder(window.get(), site.path()));
    auto *park = child<QPushButton>(window.get(), "btnPostpark");
    QString progress;
    QTimer user;
    // The timer fires on each pass of the event loop. While the button still reads "draft:park実行",
    // the plan has not started and the lambda returns. Once the label changes, it stops the timer,
    // records the status message and stops the plan by clicking, pressing Escape or closing the
    // window.
    connect(&user, &QTimer::timeout, [&] {
        if (park->text() == QStringLiteral("draft:park実行"))
            return;
        user.stop();
        progress = window->statusBar()->currentMessage();
        if (stop == "click")
            QTest::mouseClick(park, Qt::LeftButton);
        else if (stop == "Escape")
            QTest::keyClick(child<GrepEditor>(window.get(), "resultEdit"), Qt::Key_Escape);
        else
            window->close();
    });
    // An interval of 0 runs the check on every event-loop pass while the plan is being made.
    user.start(0);
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    QTest::mouseClick(park, Qt::LeftButton);
    // The button's label returns to "draft:park実行" once the plan has ended, whichever way it was
    // stopped.
    QTRY_COMPARE(park->text(), QStringLiteral("draft:park実行"));

    // The status bar must have been showing the plan's progress when the user stopped it.
    QVERIFY2(progress.startsWith(QStringLiteral("書き換える記事を調べています… ")), qPrintable(progress));
    // No box text was recorded, so the plan box never opened.
    QVERIFY(answerer.texts.isEmpty());
    QCOMPARE(fixture::differences(fixture::treeOf(site.path()), before), QStringList());
    // A closed window shows no status to check.
    if (stop == "close") {
        QVERIFY(!window->isVisible());
        return;
    }
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("中止しました：何も書き換えていません"));
    // The search button is enabled again after the stop.
    QVERIFY(child<QPushButton>(window.get(), "pushButton")->isEnabled());
    QVERIFY(window->isVisible());
}

void TestParkPlan::filteredViewPreviewsAndKeepsLikeTheFullOne()
{
    QTemporaryDir site;
    QVERIFY(site.isValid());
    const QString drafted = site.filePath("b.md");
    const QString plain = site.filePath("d.md");
    // a.md and c.md have no draft or categories line; b.md and d.md each have one.
    QVERIFY(fixture::writeFile(site.filePath("a.md"), "---\ntitle: a\n---\n"));
    QVERIFY(fixture::writeFile(drafted, "---\ndraft: true\n---\n"));
    QVERIFY(fixture::writeFile(site.filePath("c.md"), "---\ntitle: c\n---\n"));
    QVERIFY(fixture::writeFile(plain, "---\ncategories: [x]\n---\n"));

    auto window = shownWindow();
    auto *only = child<QCheckBox>(window.get(), "chk_hitpostsonly");
    QCOMPARE(only->text(), QStringLiteral("draft 行のある記事だけ表示"));
    QVERIFY(!only->isChecked());
    QVERIFY(searchFolder(window.get(), site.path()));
    auto *results = child<GrepEditor>(window.get(), "resultEdit");
    const QStringList full = visibleLines(results);
    // With the box unticked, posts without hit lines are listed too; only two files have hit
    // lines.
    QVERIFY(full.contains("::" + site.filePath("a.md")));
    QVERIFY(full.contains(QStringLiteral("該当行のあるファイル数 2")));

    QTest::mouseClick(only, Qt::LeftButton);
    const QStringList filtered = visibleLines(results);
    const ResultPane pane = readResultLines(filtered);
    // Ticking the box leaves only the two posts with hit lines, in order.
    QCOMPARE(pane.hitsByFile.keys(), (QStringList{drafted, plain}));
    // The summary lines at the end are the same as in the full view, from the first summary line
    // onward.
    QCOMPARE(pane.tail, full.mid(full.indexOf(pane.tail.first())));

    // The cursor keys go from post to post with hit lines, the preview following.
    clickLine(results, lineOf(results, filtered.first()));
    QCOMPARE(results->textCursor().block().text(), filtered.first());
    auto *preview = child<GrepEditor>(window.get(), "previewEdit");
    const QMap<QString, QString> secondLines{{drafted, "draft: true"}, {plain, "categories: [x]"}};
    QString file = resulttext::pathOfFileLine(filtered.first());
    for (int i = 1; i <= 3; ++i) {
        QTest::keyClick(results, Qt::Key_Down);
        const QString line = results->textCursor().block().text();
        QCOMPARE(line, filtered.at(i));
        if (resulttext::isFileLine(line))
            file = resulttext::pathOfFileLine(line);
        QCOMPARE(preview->toPlainText().section('\n', 1, 1), secondLines.value(file));
    }
    QVERIFY(keepPost(window.get(), plain));
    // keepPost writes the post into the keep pane as its file line, "::" followed by the path.
    QCOMPARE(child<GrepEditor>(window.get(), "noPostparkEdit")->toPlainText(), "::" + plain);

    // A search with the box ticked lists the posts with hit lines only, and
    // the box is remembered.
    QVERIFY(searchFolder(window.get(), site.path()));
    QCOMPARE(readResultLines(visibleLines(results)).hitsByFile.keys(), (QStringList{drafted, plain}));
    // Destroying the window stores the settings that the next lines read.
    window.reset();
    QSettings stored(QCoreApplication::applicationDirPath() + "/postpark.ini", QSettings::IniFormat);
    QCOMPARE(stored.value("hitpostsonly").toString(), QStringLiteral("true"));
    // Reloading the configuration and opening a new window shows that the box's state comes from
    // the stored settings.
    AppConfig::instance().load(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    window = shownWindow();
    QVERIFY(child<QCheckBox>(window.get(), "chk_hitpostsonly")->isChecked());
}

QTEST_MAIN(TestParkPlan)
#include "tst_parkplan.moc"
