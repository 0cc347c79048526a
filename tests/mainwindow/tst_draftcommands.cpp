#include "AppConfig.h"
#include "GrepEditor.h"
#include "MainWindow.h"
#include "DraftFixture.h"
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

Q_DECLARE_METATYPE(QMessageBox::StandardButton)

// The park, restore and clear buttons driven as the user drives them.
class TestDraftCommands : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void parkBeforeAnySearchDoesNothing();
    void clearEmptiesTheSelectionList();
    void parkKeepsTheChosenPostAndRestoreReturnsToTheStart();
    void parkWithEmptySelectionRemovesEveryDraftLineTwiceAlike();
    void longStartupDraftListFitsOnTheScreen();
    void previewShowsThePostAsRewrittenNotAsItWas();
    void unsavedPreviewEditsAreOfferedBeforeTheBatch_data();
    void unsavedPreviewEditsAreOfferedBeforeTheBatch();
};

void TestDraftCommands::init()
{
    QVERIFY(removeSettingsFiles(QCoreApplication::applicationDirPath()));
    AppConfig::instance().load(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
}

void TestDraftCommands::cleanup()
{
    QVERIFY(removeSettingsFiles(QCoreApplication::applicationDirPath()));
}

void TestDraftCommands::parkBeforeAnySearchDoesNothing()
{
    QTemporaryDir site;
    QVERIFY(site.isValid());
    const QString post = site.filePath("a.md");
    QVERIFY(fixture::writeFile(post, "---\ndraft:\n"));

    const auto window = shownWindow();
    child<QComboBox>(window.get(), "le_pathmask")->setEditText(site.path());
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    QTest::mouseClick(child<QPushButton>(window.get(), "btnPostpark"), Qt::LeftButton);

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
    clickLine(results, fileLine);
    QTest::mouseDClick(results->viewport(), Qt::LeftButton, Qt::NoModifier,
                       results->cursorRect().center());
    QCOMPARE(child<GrepEditor>(window.get(), "noPostparkEdit")->toPlainText(), "::" + drafted);
    {
        MessageBoxAnswerer answerer(QMessageBox::Ok);
        QTest::mouseClick(child<QPushButton>(window.get(), "btnPostpark"), Qt::LeftButton);
        QTRY_COMPARE(child<QPushButton>(window.get(), "btnPostpark")->text(), QStringLiteral("draft:park実行"));
        QVERIFY2(answerer.texts.isEmpty(), qPrintable(answerer.texts.join('\n')));
    }
    QCOMPARE(fixture::contentOf(drafted), QByteArray("---\ntitle: a\n---\n\n"));
    QCOMPARE(fixture::contentOf(parked), QByteArray("---\ndraft:park\ntitle: b\n---\n\n"));
    QCOMPARE(fixture::contentOf(plain), QByteArray("---\ntitle: c\n---\n")); // no hits: not touched
    QCOMPARE(fixture::contentOf(site.filePath("bak/a.md.bak.1")), QByteArray("---\ndraft: true\ntitle: a\n---\n"));

    {
        MessageBoxAnswerer answerer(QMessageBox::Ok);
        auto *restore = child<QPushButton>(window.get(), "btnOriginal");
        QVERIFY(restore->isEnabled());
        QTest::mouseClick(restore, Qt::LeftButton);
        QTRY_COMPARE(restore->text(), QStringLiteral("起動時のdraftに戻す"));
        QVERIFY2(answerer.texts.isEmpty(), qPrintable(answerer.texts.join('\n')));
    }
    QCOMPARE(fixture::contentOf(drafted), QByteArray("---\ndraft:\ntitle: a\n---\n\n"));
    QCOMPARE(fixture::contentOf(parked), QByteArray("---\ndraft:park\ntitle: b\n---\n\n"));
    QCOMPARE(QDir(site.filePath("bak")).entryList(QDir::Files),
             (QStringList{"a.md.bak.1", "a.md.bak.2", "b.md.bak.1", "b.md.bak.2"}));
}

void TestDraftCommands::parkWithEmptySelectionRemovesEveryDraftLineTwiceAlike()
{
    QTemporaryDir site;
    QVERIFY(site.isValid());
    const QString drafted = site.filePath("a.md");
    const QString parked = site.filePath("b.md");
    QVERIFY(fixture::writeFile(drafted, "---\r\ndraft: true\r\ntitle: a\r\n"));
    QVERIFY(fixture::writeFile(parked, "---\ndraft:park\ntitle: b\n"));

    const auto window = shownWindow();
    QVERIFY(searchFolder(window.get(), site.path()));
    auto *park = child<QPushButton>(window.get(), "btnPostpark");
    for (int round = 1; round <= 2; ++round) {
        MessageBoxAnswerer answerer(QMessageBox::Ok);
        QTest::mouseClick(park, Qt::LeftButton);
        QTRY_COMPARE(park->text(), QStringLiteral("draft:park実行"));
        QVERIFY2(answerer.texts.isEmpty(), qPrintable(answerer.texts.join('\n')));
        QCOMPARE(fixture::contentOf(drafted), QByteArray("---\r\ntitle: a\r\n\r\n"));
        QCOMPARE(fixture::contentOf(parked), QByteArray("---\ntitle: b\n\n"));
        QVERIFY(QFile::exists(site.filePath(QStringLiteral("bak/a.md.bak.%1").arg(round))));
        QVERIFY(QFile::exists(site.filePath(QStringLiteral("bak/b.md.bak.%1").arg(round))));
    }
}

void TestDraftCommands::longStartupDraftListFitsOnTheScreen()
{
    QTemporaryDir site;
    QVERIFY(site.isValid());
    QStringList posts;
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

    QVERIFY2(report.size.height() <= window->screen()->availableGeometry().height(),
             qPrintable(QStringLiteral("%1 high").arg(report.size.height())));
    QVERIFY2(report.text.contains(QStringLiteral("60 個")) && report.text.contains(QStringLiteral("3 個")),
             qPrintable(report.text));
    for (const QString &post : qAsConst(posts))
        QVERIFY2(report.details.contains(post + QLatin1Char('\n')), qPrintable(post));
    QVERIFY(child<QPushButton>(window.get(), "btnOriginal")->isEnabled());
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
    QTest::mouseClick(park, Qt::LeftButton);
    QTRY_COMPARE(park->text(), QStringLiteral("draft:park実行"));
    QCOMPARE(preview->toPlainText(), QStringLiteral("---\ntitle: a\n---\n\n"));
    QCOMPARE(preview->textCursor().blockNumber(), 1);

    auto *restore = child<QPushButton>(window.get(), "btnOriginal");
    QTest::mouseClick(restore, Qt::LeftButton);
    QTRY_COMPARE(restore->text(), QStringLiteral("起動時のdraftに戻す"));
    QCOMPARE(preview->toPlainText(), QStringLiteral("---\ndraft:\ntitle: a\n---\n\n"));
}

void TestDraftCommands::unsavedPreviewEditsAreOfferedBeforeTheBatch_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("park, Yes saves first") << "btnPostpark" << QMessageBox::Yes
                                           << QByteArray("---\ntitle: a\n---\nx\n");
    QTest::newRow("park, No drops the edits") << "btnPostpark" << QMessageBox::No
                                              << QByteArray("---\ntitle: a\n---\n\n");
    QTest::newRow("park, Cancel parks nothing") << "btnPostpark" << QMessageBox::Cancel
                                                << QByteArray("---\ndraft: true\ntitle: a\n---\n");
    QTest::newRow("restore, Yes saves first") << "btnOriginal" << QMessageBox::Yes
                                              << QByteArray("---\ndraft:\ntitle: a\n---\nx\n");
    QTest::newRow("restore, Cancel restores nothing")
        << "btnOriginal" << QMessageBox::Cancel << QByteArray("---\ndraft: true\ntitle: a\n---\n");
}

void TestDraftCommands::unsavedPreviewEditsAreOfferedBeforeTheBatch()
{
    QFETCH(QString, button);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QByteArray, expected);
    QTemporaryDir site;
    QVERIFY(site.isValid());
    const QString post = site.filePath("a.md");
    QVERIFY(fixture::writeFile(post, "---\ndraft: true\ntitle: a\n---\n"));

    // Made first, so that it also answers the question a closing window asks.
    MessageBoxAnswerer answerer(answer);
    const auto window = shownWindow();
    QVERIFY(searchFolder(window.get(), site.path()));
    auto *results = child<GrepEditor>(window.get(), "resultEdit");
    clickLine(results, lineOf(results, "::" + post));
    auto *preview = child<GrepEditor>(window.get(), "previewEdit");
    preview->setFocus();
    QTest::keyClick(preview, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(preview, "x");

    auto *command = child<QPushButton>(window.get(), qPrintable(button));
    const QString label = command->text();
    QTest::mouseClick(command, Qt::LeftButton);
    QTRY_COMPARE(command->text(), label);

    QCOMPARE(answerer.texts, QStringList{post + " \nは修正されています。保存しますか？"});
    QCOMPARE(fixture::contentOf(post), expected);
    QCOMPARE(preview->document()->isModified(), answer == QMessageBox::Cancel);
}

QTEST_MAIN(TestDraftCommands)
#include "tst_draftcommands.moc"
