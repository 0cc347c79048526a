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
// whatever characters their paths hold, and what the park's plan says of the
// lines that name none.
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
    QTest::addColumn<QMessageBox::StandardButton>("answer"); // to the park's plan; NoButton: Return
    QTest::addColumn<QStringList>("named");                   // the lines the plan says keep nothing
    QTest::addColumn<QStringList>("unchanged");               // the lines it says name a post it leaves alone
    QTest::addColumn<QByteArray>("a");                        // a.md afterwards
    QTest::addColumn<QByteArray>("b");

    QTest::newRow("empty list, OK: every draft line goes")
        << QStringList{} << QMessageBox::Ok << QStringList{} << QStringList{} << kUndrafted << kUndrafted;
    QTest::newRow("every line names a post, Return takes OK")
        << QStringList{"::%1/a.md", "::%1/a.md"} << QMessageBox::NoButton << QStringList{} << QStringList{}
        << kUndrafted << kParked;
    QTest::newRow("typo, Cancel") << QStringList{"::%1/a.mdx"} << QMessageBox::Cancel << QStringList{"%1/a.mdx"}
                                  << QStringList{} << kDrafted << kDrafted;
    QTest::newRow("trailing blank, Return takes Cancel")
        << QStringList{"::%1/a.md "} << QMessageBox::NoButton << QStringList{"%1/a.md "} << QStringList{}
        << kDrafted << kDrafted;
    QTest::newRow("trailing blank, OK parks") << QStringList{"::%1/a.md "} << QMessageBox::Ok
                                              << QStringList{"%1/a.md "} << QStringList{} << kParked << kParked;
    // The search listed f.md: the line names it, and the park leaves it alone.
    QTest::newRow("post without draft or categories line, Return takes OK")
        << QStringList{"::%1/f.md", "::%1/b.md"} << QMessageBox::NoButton << QStringList{} << QStringList{"%1/f.md"}
        << kParked << kUndrafted;
    QTest::newRow("folder searched before") << QStringList{"::/elsewhere/a.md"} << QMessageBox::Cancel
                                            << QStringList{"/elsewhere/a.md"} << QStringList{} << kDrafted
                                            << kDrafted;
    QStringList many;
    for (int i = 0; i < kNamedLines + 5; ++i)
        many << QStringLiteral("%1/gone-%2.md").arg("%1").arg(i);
    QStringList manyLines;
    for (const QString &path : qAsConst(many))
        manyLines << "::" + path;
    QTest::newRow("more lines than the question shows")
        << manyLines << QMessageBox::Cancel << many << QStringList{} << kDrafted << kDrafted;
}

void TestSelectionList::linesThatNameNoPostAreAskedAbout()
{
    QFETCH(QStringList, lines);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QStringList, named);
    QFETCH(QStringList, unchanged);
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QTemporaryDir site;
    QVERIFY(site.isValid());
    for (const char *name : {"a.md", "b.md"})
        QVERIFY(fixture::writeFile(site.filePath(name), kDrafted));
    QVERIFY(fixture::writeFile(site.filePath("f.md"), "---\ntitle: f\n"));
    lines.replaceInStrings("%1", site.path());
    named.replaceInStrings("%1", site.path());
    unchanged.replaceInStrings("%1", site.path());

    const auto window = shownWindow();
    QVERIFY(searchFolder(window.get(), site.path()));
    auto *selection = child<GrepEditor>(window.get(), "noPostparkEdit");
    QGuiApplication::clipboard()->setText(lines.join('\n'));
    selection->setFocus();
    QTest::keyClick(selection, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(selection->toPlainText(), lines.join('\n'));

    MessageBoxAnswerer answerer(answer);
    QVERIFY(runDraftCommand(window.get(), "btnPostpark"));

    // One box, the park's plan, says what the lines do.
    QCOMPARE(answerer.titles, QStringList{"draft:park実行"});
    const QString plan = answerer.texts.first();
    QCOMPARE(plan.contains(QStringLiteral("どの記事とも一致しません")), !named.isEmpty());
    if (!named.isEmpty()) {
        QVERIFY2(plan.contains(QStringLiteral("次の %1 行").arg(named.size())), qPrintable(plan));
        for (int i = 0; i < named.size(); ++i)
            QCOMPARE(plan.contains(QStringLiteral("「%1」").arg(named.at(i))), i < kNamedLines);
        QCOMPARE(plan.contains(QStringLiteral("ほか %1 行").arg(named.size() - kNamedLines)),
                 named.size() > kNamedLines);
        QVERIFY2(answerer.details.first().contains(named.join('\n')), qPrintable(answerer.details.first()));
    }
    for (const QString &line : qAsConst(unchanged))
        QVERIFY2(plan.contains(QStringLiteral("「%1」：この記事には draft 行がないため、パークでは変わりません").arg(line)),
                 qPrintable(plan));
    // Cancel comes first when a kept post would be parked, or every draft line would go.
    const bool cancelFirst = !named.isEmpty() || lines.isEmpty();
    QCOMPARE(answerer.icons.first(), cancelFirst ? QMessageBox::Warning : QMessageBox::Question);

    QCOMPARE(fixture::contentOf(site.filePath("a.md")), a);
    QCOMPARE(fixture::contentOf(site.filePath("b.md")), b);
    if (a == kDrafted && b == kDrafted)
        QVERIFY(!QDir(site.filePath("bak")).exists());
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

    // Return takes the plan's default: Cancel when the kept post would be parked.
    MessageBoxAnswerer answerer(QMessageBox::NoButton);
    QVERIFY(runDraftCommand(window.get(), "btnPostpark"));
    QCOMPARE(answerer.texts.size(), 1);
    QCOMPARE(answerer.texts.first().contains(QStringLiteral("どの記事とも一致しません")), asked);
    QCOMPARE(fixture::contentOf(kept), asked ? kDrafted : kUndrafted);
    QCOMPARE(fixture::contentOf(other), asked ? kDrafted : kParked);
}

QTEST_MAIN(TestSelectionList)
#include "tst_selectionlist.moc"
