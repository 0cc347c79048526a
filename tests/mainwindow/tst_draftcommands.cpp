#include "AppConfig.h"
#include "GrepEditor.h"
#include "MainWindow.h"
#include "DraftFixture.h"
#include "WindowTestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

// The park, restore and clear buttons driven as the user drives them.
class TestDraftCommands : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void parkBeforeAnySearchDoesNothing();
    void clearEmptiesTheSelectionList();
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

QTEST_MAIN(TestDraftCommands)
#include "tst_draftcommands.moc"
