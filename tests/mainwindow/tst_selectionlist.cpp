#include "AppConfig.h"
#include "DraftFixture.h"
#include "GrepEditor.h"
#include "MainWindow.h"
#include "WindowTestSupport.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// What the park takes from the selection list: the posts its lines name,
// whatever characters their paths hold, and a question about the lines that
// name none.
class TestSelectionList : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void linesThatNameNoPostAreAskedAbout_data();
    void linesThatNameNoPostAreAskedAbout();
    void keptPathWithAwkwardCharactersStaysKept_data();
    void keptPathWithAwkwardCharactersStaysKept();
};

namespace {

const QByteArray kDrafted = "---\ndraft:\n";
const QByteArray kUndrafted = "---\n\n";
const QByteArray kParked = "---\ndraft:park\n\n";

// The question's lines name the first twenty of the lines.
constexpr int kNamedLines = 20;

} // namespace

void TestSelectionList::init()
{
    QVERIFY(removeSettingsFiles(QCoreApplication::applicationDirPath()));
    AppConfig::instance().load(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
}

void TestSelectionList::cleanup()
{
    QVERIFY(removeSettingsFiles(QCoreApplication::applicationDirPath()));
}

void TestSelectionList::linesThatNameNoPostAreAskedAbout_data()
{
    // %1 in a line stands for the searched folder, which holds a.md and b.md
    // (drafted) and f.md (no draft or categories line, so not parked).
    QTest::addColumn<QStringList>("lines");                   // pasted into the selection list
    QTest::addColumn<QMessageBox::StandardButton>("answer"); // NoButton: Return
    QTest::addColumn<QStringList>("named");                   // the paths the question names
    QTest::addColumn<bool>("parked");

    QTest::newRow("empty list: no question") << QStringList{} << QMessageBox::Ok << QStringList{} << true;
    QTest::newRow("every line names a post: no question")
        << QStringList{"::%1/a.md", "::%1/a.md"} << QMessageBox::Ok << QStringList{} << true;
    QTest::newRow("typo, Cancel") << QStringList{"::%1/a.mdx"} << QMessageBox::Cancel << QStringList{"%1/a.mdx"}
                                  << false;
    QTest::newRow("trailing blank, Return takes Cancel")
        << QStringList{"::%1/a.md "} << QMessageBox::NoButton << QStringList{"%1/a.md "} << false;
    QTest::newRow("trailing blank, OK parks") << QStringList{"::%1/a.md "} << QMessageBox::Ok
                                              << QStringList{"%1/a.md "} << true;
    QTest::newRow("post without draft or categories line")
        << QStringList{"::%1/f.md", "::%1/b.md"} << QMessageBox::Cancel << QStringList{"%1/f.md"} << false;
    QTest::newRow("folder searched before") << QStringList{"::/elsewhere/a.md"} << QMessageBox::Cancel
                                            << QStringList{"/elsewhere/a.md"} << false;
    QStringList many;
    for (int i = 0; i < kNamedLines + 5; ++i)
        many << QStringLiteral("%1/gone-%2.md").arg("%1").arg(i);
    QStringList manyLines;
    for (const QString &path : qAsConst(many))
        manyLines << "::" + path;
    QTest::newRow("more lines than the question shows") << manyLines << QMessageBox::Cancel << many << false;
}

void TestSelectionList::linesThatNameNoPostAreAskedAbout()
{
    QFETCH(QStringList, lines);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QStringList, named);
    QFETCH(bool, parked);
    QTemporaryDir site;
    QVERIFY(site.isValid());
    for (const char *name : {"a.md", "b.md"})
        QVERIFY(fixture::writeFile(site.filePath(name), kDrafted));
    QVERIFY(fixture::writeFile(site.filePath("f.md"), "---\ntitle: f\n"));
    lines.replaceInStrings("%1", site.path());
    named.replaceInStrings("%1", site.path());

    const auto window = shownWindow();
    QVERIFY(searchFolder(window.get(), site.path()));
    auto *selection = child<GrepEditor>(window.get(), "noPostparkEdit");
    QGuiApplication::clipboard()->setText(lines.join('\n'));
    selection->setFocus();
    QTest::keyClick(selection, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(selection->toPlainText(), lines.join('\n'));

    MessageBoxAnswerer answerer(answer);
    QVERIFY(runDraftCommand(window.get(), "btnPostpark"));

    if (named.isEmpty()) {
        QVERIFY2(answerer.texts.isEmpty(), qPrintable(answerer.texts.join('\n')));
    } else {
        QCOMPARE(answerer.texts.size(), 1);
        const QString question = answerer.texts.first();
        QVERIFY2(question.contains(QStringLiteral("次の %1 行").arg(named.size())), qPrintable(question));
        for (int i = 0; i < named.size(); ++i)
            QCOMPARE(question.contains(QStringLiteral("「%1」").arg(named.at(i))), i < kNamedLines);
        QCOMPARE(question.contains(QStringLiteral("ほか %1 行").arg(named.size() - kNamedLines)),
                 named.size() > kNamedLines);
        QCOMPARE(answerer.details.first(), named.join('\n'));
        QCOMPARE(answerer.icons.first(), QMessageBox::Warning);
    }
    const QByteArray a = fixture::contentOf(site.filePath("a.md"));
    const QByteArray b = fixture::contentOf(site.filePath("b.md"));
    if (!parked) {
        QCOMPARE(a, kDrafted);
        QCOMPARE(b, kDrafted);
        QVERIFY(!QDir(site.filePath("bak")).exists());
    } else if (lines.isEmpty()) {
        QCOMPARE(a, kUndrafted);
        QCOMPARE(b, kUndrafted);
    } else {
        // Only a line that names a.md exactly keeps it.
        QCOMPARE(a, named.isEmpty() ? kUndrafted : kParked);
        QCOMPARE(b, kParked);
    }
    QCOMPARE(fixture::contentOf(site.filePath("f.md")), QByteArray("---\ntitle: f\n"));
}

void TestSelectionList::keptPathWithAwkwardCharactersStaysKept_data()
{
    QTest::addColumn<QString>("folder"); // the searched folder, in a temporary one
    QTest::addColumn<QString>("name");   // the kept post's name
    QTest::addColumn<bool>("asked");     // whether the park asks about the kept line

    QTest::newRow(":: in the name") << "site" << "x::y.md" << false;
    QTest::newRow("no-break space in the name") << "site" << QString::fromUtf8("a\u00a0b.md") << false;
    QTest::newRow("line separator in the folder") << QString::fromUtf8("a\u2028b") << "kept.md" << false;
    // The result pane cuts a line at a paragraph separator: the line copied
    // names no post, and the park asks before it would park the post.
    QTest::newRow("paragraph separator in the folder") << QString::fromUtf8("a\u2029b") << "kept.md" << true;
}

void TestSelectionList::keptPathWithAwkwardCharactersStaysKept()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(bool, asked);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString site = root.filePath(folder);
    QVERIFY(QDir().mkpath(site));
    const QString kept = site + '/' + name;
    const QString other = site + "/other.md";
    QVERIFY(fixture::writeFile(kept, kDrafted));
    QVERIFY(fixture::writeFile(other, kDrafted));

    // The folder as the folder chooser puts it into the path box.
    const auto window = shownWindow();
    child<QComboBox>(window.get(), "le_pathmask")->setEditText(site);
    QTest::mouseClick(child<QPushButton>(window.get(), "pushButton"), Qt::LeftButton);
    QVERIFY(waitForSearchEnd(window.get()));

    // The user double-clicks the line where the kept post's file line begins.
    auto *results = child<GrepEditor>(window.get(), "resultEdit");
    const QString fileLine = ("::" + kept).section(QChar(QChar::ParagraphSeparator), 0, 0);
    const int line = lineOf(results, fileLine);
    QVERIFY2(line >= 0, qPrintable(results->toPlainText()));
    clickLine(results, line);
    QTest::mouseDClick(results->viewport(), Qt::LeftButton, Qt::NoModifier, results->cursorRect().center());

    MessageBoxAnswerer answerer(QMessageBox::Cancel);
    QVERIFY(runDraftCommand(window.get(), "btnPostpark"));
    QCOMPARE(answerer.texts.size(), asked ? 1 : 0);
    QCOMPARE(fixture::contentOf(kept), asked ? kDrafted : kUndrafted);
    QCOMPARE(fixture::contentOf(other), asked ? kDrafted : kParked);
}

QTEST_MAIN(TestSelectionList)
#include "tst_selectionlist.moc"
