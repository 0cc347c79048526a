#include "DraftFixture.h"
#include "FileReplace.h"
#include "FrontMatter.h"
#include "WindowTestSupport.h"
#include "RewriteBatch.h"
#include "RewriteRun.h"

#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QByteArray kDrafted = "---\ndraft:\ntitle: a\n";

} // namespace

// A park or restore batch as the window runs it: the progress dialog, and the
// status text, beep and box that tell how it went.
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
    void progressDialogStopsBetweenPosts();

private:
    QString post(const QString &name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
    QWidget m_window;
    QStatusBar *m_statusBar = nullptr;
};

void TestRewriteRun::initTestCase()
{
    fixture::useDefaultSettings();
    m_statusBar = new QStatusBar(&m_window);
    m_window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_window));
}

void TestRewriteRun::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_statusBar->clearMessage();
}

void TestRewriteRun::everyPostWrittenSaysSaved()
{
    QVERIFY(fixture::writeFile(post("a.md"), kDrafted));
    QVERIFY(fixture::writeFile(post("b.md"), kDrafted));
    RewriteBatch batch(parkJobs({post("a.md"), post("b.md")}, {post("b.md")}), "replace_start");
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    runWithProgress(batch, &m_window);
    showBatchOutcome(batch, m_statusBar, &m_window);

    QCOMPARE(fixture::contentOf(post("a.md")), QByteArray("---\ndraft:park\ntitle: a\n\n"));
    QCOMPARE(fixture::contentOf(post("b.md")), QByteArray("---\ntitle: a\n\n"));
    QCOMPARE(m_statusBar->currentMessage(), QStringLiteral("セーブしました"));
    QVERIFY(answerer.texts.isEmpty());
}

void TestRewriteRun::failuresAreNamedInOneBox()
{
    QVERIFY(fixture::writeFile(post("binary.md"), QByteArray("---\n\0\0\0\0", 8)));
    QVERIFY(fixture::writeFile(post("last.md"), kDrafted));
    RewriteBatch batch(parkJobs({post("binary.md"), post("gone.md"), post("last.md")}, {}), "replace_start");
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    runWithProgress(batch, &m_window);
    showBatchOutcome(batch, m_statusBar, &m_window);

    // The last post was saved, but the message must not say so.
    QCOMPARE(fixture::contentOf(post("last.md")), QByteArray("---\ntitle: a\n\n"));
    QCOMPARE(m_statusBar->currentMessage(), QStringLiteral("セーブ中にエラーが発生しました"));
    QCOMPARE(answerer.titles, QStringList{"postpark"});
    QCOMPARE(answerer.icons, QList<QMessageBox::Icon>{QMessageBox::Warning});
    QCOMPARE(answerer.texts, QStringList{batch.report()});
    QVERIFY(answerer.texts.first().contains(post("binary.md")));
    QVERIFY(answerer.texts.first().contains(post("gone.md")));
}

void TestRewriteRun::everyFailedPostIsInTheDetails()
{
    // More than the box's text names: the posts are gone before the batch.
    QStringList gone;
    for (int i = 0; i < 30; ++i)
        gone << post(QStringLiteral("gone-%1.md").arg(i));
    RewriteBatch batch(parkJobs(gone, {}), "replace_start");
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    runWithProgress(batch, &m_window);
    showBatchOutcome(batch, m_statusBar, &m_window);

    QCOMPARE(answerer.texts, QStringList{batch.report()});
    QVERIFY(!answerer.texts.first().contains(gone.last()));
    QCOMPARE(answerer.details, QStringList{gone.join('\n')});
}

void TestRewriteRun::renameFailureAloneShowsItsBox()
{
    QVERIFY(fixture::writeFile(post("bak"), "a file where the backup folder belongs"));
    QVERIFY(fixture::writeFile(post("a.md"), kDrafted));
    RewriteBatch batch(parkJobs({post("a.md")}, {}), "replace_start");
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    runWithProgress(batch, &m_window);
    showBatchOutcome(batch, m_statusBar, &m_window);

    QCOMPARE(fixture::contentOf(post("a.md")), kDrafted);
    QCOMPARE(answerer.icons, QList<QMessageBox::Icon>{QMessageBox::Critical});
    QCOMPARE(answerer.texts, QStringList{QStringLiteral(" %1\n　　　　　　↓　　　　　\n %2\nリネーム失敗しました。")
                                             .arg(post("a.md"), post("bak/a.md.bak.1"))});
    QCOMPARE(answerer.texts.first(), renameFailureMessage(post("a.md"), post("bak/a.md.bak.1")));
}

void TestRewriteRun::progressDialogStopsBetweenPosts()
{
    QStringList posts;
    for (int i = 0; i < 40; ++i) {
        posts << post(QStringLiteral("p%1.md").arg(i));
        QVERIFY(fixture::writeFile(posts.last(), kDrafted));
    }
    RewriteBatch batch(parkJobs(posts, {}), "replace_start");

    // Shown at once here; the user presses its button as soon as it shows.
    QString label;
    QTimer stopper;
    stopper.setInterval(0);
    connect(&stopper, &QTimer::timeout, [&] {
        auto *progress = m_window.findChild<QProgressDialog *>();
        if (!progress || !progress->isVisible())
            return;
        label = progress->labelText();
        const auto buttons = progress->findChildren<QPushButton *>();
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(buttons.first()->text(), QStringLiteral("中止"));
        QTest::mouseClick(buttons.first(), Qt::LeftButton);
        stopper.stop();
    });
    stopper.start();
    runWithProgress(batch, &m_window, 0);

    QCOMPARE(label, QStringLiteral("ファイルを書き換えています…"));
    QVERIFY(batch.done() < batch.total());
    for (int i = 0; i < posts.size(); ++i)
        QCOMPARE(fixture::contentOf(posts.at(i)), i < batch.done() ? QByteArray("---\ntitle: a\n\n") : kDrafted);

    MessageBoxAnswerer answerer(QMessageBox::Ok);
    showBatchOutcome(batch, m_statusBar, &m_window);
    QCOMPARE(m_statusBar->currentMessage(), QStringLiteral("セーブ中にエラーが発生しました"));
    QCOMPARE(answerer.texts, QStringList{QStringLiteral("中止したため、%1 個のファイルは書き換えていません。\n")
                                             .arg(batch.total() - batch.done())});
}

QTEST_MAIN(TestRewriteRun)
#include "tst_rewriterun.moc"
