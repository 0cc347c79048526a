/*
 * Runs park batches over temporary posts through RewriteRun, then shows the outcome with
 * showBatchOutcome, and checks each post's bytes, the status bar text and any box that
 * MessageBoxAnswerer records. One window and status bar serve every test. init gives each test a
 * fresh folder and an empty status bar. The tests cover a full save, failures, a failed backup
 * rename, a refused post, and a stop pressed partway through.
 */
#include "DraftFixture.h"
#include "DraftSession.h"
#include "FileReplace.h"
#include "FrontMatter.h"
#include "WindowTestSupport.h"
#include "RewriteBatch.h"
#include "RewriteRun.h"

#include <QFile>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

using fixture::kDefaultDetection;

namespace {

// A front matter with an empty draft line. Rewritten posts become either draft:park or the same
// lines without the draft line.
const QByteArray kDrafted = "---\ndraft:\ntitle: a\n";

// Bytes valid in no encoding postpark reads: a post it leaves alone on purpose.
const QByteArray kUnkeepable = "---\ndraft:\ntitle: \x80\xff\xfe\x80\n";

// Nothing here calls stop, so the run goes through every job before the outcome is shown.
void runToEnd(RewriteBatch &batch, QStatusBar *statusBar)
{
    RewriteRun run(batch, statusBar, QStringLiteral("ファイルを書き換えています"));
    run.run();
}

} // namespace

// A park or restore batch as the window runs it: stopped between posts, and
// the status text, beep and box that tell how it went.
class TestRewriteRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void everyPostWrittenSaysSaved();
    void failuresAreNamedInOneBox();
    void everyFailedPostIsInTheDetails();
    void renameFailureAloneShowsItsBox();
    void refusalIsToldWithoutTheAlarm();
    void stopButtonEndsTheBatchBetweenPosts();

private:
    // m_dir is replaced in init, so a path from one test never names a file left by another.
    QString post(const QString &name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
    // Parent of the status bar, the stop button and the boxes, so they all belong to one shown
    // window.
    QWidget m_window;
    QStatusBar *m_statusBar = nullptr;
};

// Built once for the whole case. Waiting for exposure lets clicks and queued events reach the
// window's widgets.
void TestRewriteRun::initTestCase()
{
    m_statusBar = new QStatusBar(&m_window);
    m_window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_window));
}

void TestRewriteRun::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Without this, a message left by the previous test could satisfy a comparison.
    m_statusBar->clearMessage();
}

void TestRewriteRun::everyPostWrittenSaysSaved()
{
    QVERIFY(fixture::writeFile(post("a.md"), kDrafted));
    QVERIFY(fixture::writeFile(post("b.md"), kDrafted));
    // a.md ends as draft:park and b.md loses its draft line, giving the tally 1 and 1 with no box.
    RewriteBatch batch(parkJobs({post("a.md"), post("b.md")}, {post("b.md")}), kDefaultDetection, "replace_start");
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    runToEnd(batch, m_statusBar);
    showBatchOutcome(batch, m_statusBar, &m_window);

    QCOMPARE(fixture::contentOf(post("a.md")), QByteArray("---\ndraft:park\ntitle: a\n\n"));
    QCOMPARE(fixture::contentOf(post("b.md")), QByteArray("---\ntitle: a\n\n"));
    QCOMPARE(m_statusBar->currentMessage(),
             QStringLiteral("セーブしました：draft:park に 1 件、draft 行を削除 1 件、"
                            "そのまま 0 件、書き換えず 0 件"));
    QVERIFY(answerer.texts.isEmpty());
}

void TestRewriteRun::failuresAreNamedInOneBox()
{
    // Eight bytes: a header line followed by four NULs. With gone.md never written, two of the
    // three posts fail, which gives "書き換えず 2 件".
    QVERIFY(fixture::writeFile(post("binary.md"), QByteArray("---\n\0\0\0\0", 8)));
    QVERIFY(fixture::writeFile(post("last.md"), kDrafted));
    RewriteBatch batch(parkJobs({post("binary.md"), post("gone.md"), post("last.md")}, {}), kDefaultDetection,
                       "replace_start");
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    runToEnd(batch, m_statusBar);
    showBatchOutcome(batch, m_statusBar, &m_window);

    // The last post was saved, but the message must not say so.
    QCOMPARE(fixture::contentOf(post("last.md")), QByteArray("---\ntitle: a\n\n"));
    // The status text is built from the batch's own tally, so the error prefix is all this checks
    // literally.
    QCOMPARE(m_statusBar->currentMessage(), QStringLiteral("セーブ中にエラーが発生しました：") + batch.tallyText());
    QCOMPARE(answerer.titles, QStringList{"postpark"});
    QCOMPARE(answerer.icons, QList<QMessageBox::Icon>{QMessageBox::Warning});
    QCOMPARE(answerer.texts, QStringList{batch.report()});
    QCOMPARE(answerer.informativeTexts,
             QStringList{"draft:park に 0 件、draft 行を削除 1 件、そのまま 0 件、書き換えず 2 件"});
    QVERIFY(answerer.texts.first().contains(post("binary.md")));
    QVERIFY(answerer.texts.first().contains(post("gone.md")));
}

void TestRewriteRun::everyFailedPostIsInTheDetails()
{
    // More than the box's text names: the posts are gone before the batch.
    QStringList gone;
    // Thirty paths, none of them created, so every job fails.
    for (int i = 0; i < 30; ++i)
        gone << post(QStringLiteral("gone-%1.md").arg(i));
    RewriteBatch batch(parkJobs(gone, {}), kDefaultDetection, "replace_start");
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    runToEnd(batch, m_statusBar);
    showBatchOutcome(batch, m_statusBar, &m_window);

    QCOMPARE(answerer.texts, QStringList{batch.report()});
    // The box text stops before the thirtieth path, while the details list every path joined by
    // newlines.
    QVERIFY(!answerer.texts.first().contains(gone.last()));
    QCOMPARE(answerer.details, QStringList{gone.join('\n')});
}

void TestRewriteRun::renameFailureAloneShowsItsBox()
{
    // A plain file named bak blocks the backup folder, so moving a.md to bak/a.md.bak.1 fails and
    // a.md keeps its bytes.
    QVERIFY(fixture::writeFile(post("bak"), "a file where the backup folder belongs"));
    QVERIFY(fixture::writeFile(post("a.md"), kDrafted));
    RewriteBatch batch(parkJobs({post("a.md")}, {}), kDefaultDetection, "replace_start");
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    runToEnd(batch, m_statusBar);
    showBatchOutcome(batch, m_statusBar, &m_window);

    QCOMPARE(fixture::contentOf(post("a.md")), kDrafted);
    QCOMPARE(answerer.icons, QList<QMessageBox::Icon>{QMessageBox::Critical});
    QCOMPARE(answerer.texts, QStringList{QStringLiteral(" %1\n　　　　　　↓　　　　　\n %2\nリネーム失敗しました。")
                                             .arg(post("a.md"), post("bak/a.md.bak.1"))});
    // The shared helper must give exactly the text checked above.
    QCOMPARE(answerer.texts.first(), renameFailureMessage(post("a.md"), post("bak/a.md.bak.1")));
}

void TestRewriteRun::refusalIsToldWithoutTheAlarm()
{
    QVERIFY(fixture::writeFile(post("kept.md"), kUnkeepable));
    QVERIFY(fixture::writeFile(post("b.md"), kDrafted));
    RewriteBatch batch(parkJobs({post("kept.md"), post("b.md")}, {}), kDefaultDetection, "replace_start");
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    runToEnd(batch, m_statusBar);
    showBatchOutcome(batch, m_statusBar, &m_window);

    // A refused post is reported with an Information box and its own status wording, not the error
    // one.
    QCOMPARE(fixture::contentOf(post("kept.md")), kUnkeepable);
    QCOMPARE(m_statusBar->currentMessage(),
             QStringLiteral("一部は書き換えませんでした：draft:park に 0 件、draft 行を削除 1 件、"
                            "そのまま 0 件、書き換えず 1 件"));
    QCOMPARE(answerer.icons, QList<QMessageBox::Icon>{QMessageBox::Information});
    QCOMPARE(answerer.texts, QStringList{batch.report()});
    QVERIFY(answerer.texts.first().contains(post("kept.md") + "（文字コードを保てないため書き換えません）"));
}

void TestRewriteRun::stopButtonEndsTheBatchBetweenPosts()
{
    QStringList posts;
    // Forty posts leave room for the click to land after some posts and before the last one.
    for (int i = 0; i < 40; ++i) {
        posts << post(QStringLiteral("p%1.md").arg(i));
        QVERIFY(fixture::writeFile(posts.last(), kDrafted));
    }
    RewriteBatch batch(parkJobs(posts, {}), kDefaultDetection, "replace_start");
    RewriteRun run(batch, m_statusBar, QStringLiteral("ファイルを書き換えています"));
    QPushButton stop(QStringLiteral("中止"), &m_window);
    stop.show();
    connect(&stop, &QPushButton::clicked, [&run] { run.stop(); });

    // Pressed as soon as the window handles its events, with the progress shown.
    QString progress;
    // The timer is set before run.run(), so it fires from inside the run once events are handled.
    // It records the progress text and then presses stop.
    QTimer::singleShot(0, &stop, [&] {
        progress = m_statusBar->currentMessage();
        QTest::mouseClick(&stop, Qt::LeftButton);
    });
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    run.run();
    showBatchOutcome(batch, m_statusBar, &m_window);

    // A count strictly between 0 and 40 shows the stop took effect between posts, neither before
    // the first nor after the last.
    QVERIFY(batch.done() > 0 && batch.done() < batch.total());
    QVERIFY2(progress.startsWith(QStringLiteral("ファイルを書き換えています… ")), qPrintable(progress));
    QVERIFY2(progress.endsWith(QStringLiteral(" / 40")), qPrintable(progress));
    // The first done posts are rewritten and the rest are untouched, so jobs are handled in list
    // order.
    for (int i = 0; i < posts.size(); ++i)
        QCOMPARE(fixture::contentOf(posts.at(i)), i < batch.done() ? QByteArray("---\ntitle: a\n\n") : kDrafted);
    // Stopped by the user: no alarm, no box, and how far it got.
    QVERIFY(answerer.texts.isEmpty());
    QCOMPARE(m_statusBar->currentMessage(),
             QStringLiteral("中止しました（40 件中 %1 件まで）：draft:park に 0 件、draft 行を削除 %1 件、"
                            "そのまま 0 件、書き換えず 0 件")
                 .arg(batch.done()));
}

QTEST_MAIN(TestRewriteRun)
#include "tst_rewriterun.moc"
