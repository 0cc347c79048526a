/*
 * Checks what an editor pane launches and how it reports a launch that fails. init resets the
 * shared AppConfig singleton, because every test takes the editor and its argument line from there
 * and one test reloads it from a settings file. Each test sets editor and editorPara and builds a
 * GrepEditor. Some inspect the LaunchCommand from editorLaunch or siblingToolLaunch without
 * starting anything. Others press Return or pick the menu entry, then check the files the program
 * wrote, the launchFailed signal and the debug output.
 */
#include "AppConfig.h"
#include "DebugOutput.h"
#include "EditorFixture.h"
#include "GrepEditor.h"
#include "ToolLaunch.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// What an editor pane starts: the external editor on Return, the sibling
// search tool from its context menu, and what it says when they do not start.
class EditorLaunchTest : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void returnStartsTheEditorWithEachArgumentWhole();
    void handWrittenArgumentLineReachesTheEditor_data();
    void handWrittenArgumentLineReachesTheEditor();
    void previewPositionForTheEditor_data();
    void previewPositionForTheEditor();
    void siblingToolTakesSearchPathAndSelection();
    void toolThatDoesNotStartIsReported_data();
    void toolThatDoesNotStartIsReported();
};

void EditorLaunchTest::init()
{
    // AppConfig::instance is one object for all tests, so values left by the previous test,
    // including those read by load, would leak in without this reset.
    AppConfig &config = AppConfig::instance();
    config.textFont = monoFont(12);
    config.tabColm = 4;
    config.editor.clear();
    config.editorPara.clear();
}

void EditorLaunchTest::returnStartsTheEditorWithEachArgumentWhole()
{
    // A stand-in editor that writes each argument it gets on a line of its own
    // into its working folder, which must be its own folder.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("my editor")));
    const QString script = dir.filePath(QStringLiteral("my editor/ed it.sh"));
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The script writes to a temporary name and renames it, so args.txt appears only when
    // complete. The relative name means it lands beside the script only if the editor is started
    // in its own folder; otherwise the wait below times out.
    file.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > args.tmp && mv args.tmp args.txt\n");
    file.close();
    QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
    AppConfig::instance().editor = script;
    // %f, %l and %c stand for the file, line and column, and the quoted part stays one argument
    // with its space. With the record below the editor gets four arguments: the whole path with
    // its spaces and quotes, -l, 12 and "-c 5".
    AppConfig::instance().editorPara = QStringLiteral("%f -l %l \"-c %c\"");

    auto editor = shownEditor(true, QStringLiteral("::x"));
    QVERIFY(editor);
    editor->setFileRecord(QStringLiteral("/my site/say \"hi\" x.md"), 12, 5);
    QTest::keyClick(editor.get(), Qt::Key_Return);

    QFile args(dir.filePath(QStringLiteral("my editor/args.txt")));
    // The process starts without waiting for it, so the check polls until the renamed file
    // appears.
    QTRY_VERIFY(args.exists());
    QVERIFY(args.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(args.readAll()),
             QStringLiteral("/my site/say \"hi\" x.md\n-l\n12\n-c 5\n"));
}

void EditorLaunchTest::handWrittenArgumentLineReachesTheEditor_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QStringList>("arguments");

    // Quotes around %f are removed, "%l,%c" stays one argument "12,5", a quoted part containing %f
    // and %l stays whole, and blanks around the equals sign or at the end add no empty arguments.
    QTest::newRow("quoted file, then the line") << QByteArray("editor_para=\"%f\" +%l")
                                                << QStringList{"/my site/a.md", "+12"};
    QTest::newRow("line and column joined by a comma")
        << QByteArray("editor_para=--pos %l,%c %f") << QStringList{"--pos", "12,5", "/my site/a.md"};
    QTest::newRow("one quoted argument among others")
        << QByteArray("editor_para = -n \"-g %f:%l\" -x ") << QStringList{"-n", "-g /my site/a.md:12", "-x"};
}

// The settings file is the only place to name the editor: what the user
// writes there is what the editor gets.
void EditorLaunchTest::handWrittenArgumentLineReachesTheEditor()
{
    QFETCH(QByteArray, line);
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("postpark.ini")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[editor]\neditor=/usr/bin/kate\n" + line + "\n");
    file.close();
    // load is given the folder with a trailing slash and reads postpark.ini there; editor and
    // editor_para come from its [editor] group.
    AppConfig::instance().load(dir.path() + QLatin1Char('/'));
    GrepEditor editor(true);
    editor.setFileRecord(QStringLiteral("/my site/a.md"), 12, 5);

    // editorLaunch only builds the program and arguments, so this test needs no shown window.
    const LaunchCommand command = editor.editorLaunch();

    QCOMPARE(command.program, QStringLiteral("/usr/bin/kate"));
    QCOMPARE(command.arguments, arguments);
}

void EditorLaunchTest::previewPositionForTheEditor_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("downs");
    QTest::addColumn<int>("rights");
    QTest::addColumn<QStringList>("lineAndColumn");

    // Columns count display cells from 1. A tab moves to the next stop of tabColm 4 cells (column
    // 5); each full-width character takes two cells and each half-width katakana one. On the
    // second line, b, tab and c give 2, 5 and then 6.
    QTest::newRow("start") << "abc" << 0 << 0 << QStringList{"1", "1"};
    QTest::newRow("after a tab") << "\tx" << 0 << 1 << QStringList{"1", "5"};
    QTest::newRow("after two full-width characters") << "日本x" << 0 << 2 << QStringList{"1", "5"};
    QTest::newRow("after two half-width katakana") << "ｱｲx" << 0 << 2 << QStringList{"1", "3"};
    QTest::newRow("second line") << "a\nb\tc" << 1 << 3 << QStringList{"2", "6"};
}

void EditorLaunchTest::previewPositionForTheEditor()
{
    QFETCH(QString, text);
    QFETCH(int, downs);
    QFETCH(int, rights);
    QFETCH(QStringList, lineAndColumn);

    AppConfig::instance().editor = QStringLiteral("ed");
    AppConfig::instance().editorPara = QStringLiteral("%l %c");
    auto editor = shownEditor(false, text);
    QVERIFY(editor);
    // The record's own line and column are not what the preview opens.
    editor->setFileRecord(QStringLiteral("/a.md"), 9, 9);
    for (int i = 0; i < downs; ++i)
        QTest::keyClick(editor.get(), Qt::Key_Down);
    for (int i = 0; i < rights; ++i)
        QTest::keyClick(editor.get(), Qt::Key_Right);

    QCOMPARE(editor->editorLaunch().arguments, lineAndColumn);
}

void EditorLaunchTest::siblingToolTakesSearchPathAndSelection()
{
    auto editor = shownEditor(true, QStringLiteral("x a.b y"));
    QVERIFY(editor);
    editor->setSearchPath(QStringLiteral("/my site/"));
    QTest::keyClick(editor.get(), Qt::Key_Right);
    QTest::keyClick(editor.get(), Qt::Key_Right);
    // With the cursor moved but nothing selected, siblingToolLaunch gives no valid command.
    QVERIFY(!editor->siblingToolLaunch().isValid());

    for (int i = 0; i < 3; ++i)
        QTest::keyClick(editor.get(), Qt::Key_Right, Qt::ShiftModifier);

    // Three Shift+Right presses select "a.b". The tool gets the search path and the selection with
    // the dot escaped, so it is taken literally as a regular expression.
    QCOMPARE(editor->siblingToolLaunch().arguments, (QStringList{"/my site/", "a\\.b"}));
}

void EditorLaunchTest::toolThatDoesNotStartIsReported_data()
{
    QTest::addColumn<QString>("editorProgram");
    QTest::addColumn<bool>("viaMenu");
    QTest::addColumn<QString>("named");

    QTest::newRow("editor that is not there") << "/nonexistent/ed" << false << "/nonexistent/ed";
    QTest::newRow("editor named with its arguments") << "true --line" << false << "true --line";
    QTest::newRow("editor that is a folder") << "<folder>" << false << "<folder>";
    QTest::newRow("editor that may not be run") << "<plain file>" << false << "<plain file>";
    QTest::newRow("editor that starts") << "true" << false << "";
    // No seeklode.exe lies beside the test.
    QTest::newRow("sibling search tool") << "true" << true << "seeklode.exe";
}

void EditorLaunchTest::toolThatDoesNotStartIsReported()
{
    QFETCH(QString, editorProgram);
    QFETCH(bool, viaMenu);
    QFETCH(QString, named);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString plainFile = dir.filePath(QStringLiteral("ed"));
    QFile file(plainFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    // Both the configured program and the expected name go through placed, so tokens become this
    // run's temporary paths.
    const auto placed = [&](QString text) {
        return text.replace(QLatin1String("<folder>"), dir.path()).replace(QLatin1String("<plain file>"), plainFile);
    };
    AppConfig::instance().editor = placed(editorProgram);
    AppConfig::instance().editorPara = QStringLiteral("%f");
    auto editor = shownEditor(true, QStringLiteral("a.b"));
    QVERIFY(editor);
    editor->setFileRecord(QStringLiteral("/site/a.md"), 1, 1);
    editor->setSearchPath(QStringLiteral("/site/"));
    editor->selectAll();
    QSignalSpy failures(editor.get(), &GrepEditor::launchFailed);
    DebugOutput output;

    if (viaMenu) {
        // sendEvent below runs the menu's own event loop; the zero timer fires inside it, clicks
        // the third entry, which is the sibling tool, and closes the menu.
        QTimer::singleShot(0, this, [] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            QAction *tool = menu->actions().value(2);
            if (tool)
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(tool).center());
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), editor->viewport()->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(editor->viewport(), &event);
    } else {
        QTest::keyClick(editor.get(), Qt::Key_Return);
    }

    // Exactly one launchFailed when a name is expected, and none when the editor starts. The first
    // signal argument is the message and must contain the program. The "true --line" row shows the
    // whole editor setting is taken as one program path.
    QCOMPARE(failures.count(), named.isEmpty() ? 0 : 1);
    if (!named.isEmpty())
        QVERIFY2(failures.first().first().toString().contains(placed(named)), qPrintable(failures.first().first().toString()));
    // The window's status bar says it; standard error stays quiet.
    QCOMPARE(output.messages().join(QLatin1Char('\n')), QString());
}

QTEST_MAIN(EditorLaunchTest)
#include "tst_editorlaunch.moc"
