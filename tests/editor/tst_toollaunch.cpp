/*
 * Checks the free functions that turn an editor setting and a caret position into a LaunchCommand,
 * that count display columns, and that build the command for a sibling tool kept beside the
 * application. Each *_data slot fills named columns that its paired slot reads back with QFETCH.
 * The paired slot then calls the function under test against the fixed folder appDir and compares
 * program, arguments and working directory. One slot writes an INI file with QSettings and reads
 * it through AppConfig before building a command, so the loaded configuration is exercised as
 * well.
 */
#include "AppConfig.h"
#include "ToolLaunch.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Application folder handed to every command builder. The first editorCommand row expects the bare
// name quillpad.exe to come out as /opt/postpark/quillpad.exe, and every siblingTool row expects
// the tool inside this folder. With Slash style, bare kate, vi and ed stay as given.
const QString appDir = QStringLiteral("/opt/postpark");

} // namespace

// QtTest runs each private slot as a test. A slot ending in _data supplies the rows for the slot
// of the same name without that suffix, which runs once per row.
class ToolLaunchTest : public QObject
{
    Q_OBJECT

private slots:
    void editorCommand_data();
    void editorCommand();
    void editorSetUpByTheToolkit();
    void nothingToStart_data();
    void nothingToStart();
    void displayColumn_data();
    void displayColumn();
    void siblingTool_data();
    void siblingTool();
};

void ToolLaunchTest::editorCommand_data()
{
    // editorPara is the argument template: %f takes the file path, %l the line and %c the column.
    // windows picks PathStyle::Backslash, and the last three columns are the expected
    // LaunchCommand fields.
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("editorPara");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("workingDirectory");

    // With Backslash style only the file argument gets backslashes, so C:/site/a.md becomes
    // C:\site\a.md. The program keeps its forward slashes, and the working directory is the
    // program's folder with a trailing slash.
    QTest::newRow("hit line, editor in the program's folder")
        << "quillpad.exe" << "%f %l %c" << "C:/site/a.md" << 12 << 5 << true
        << "/opt/postpark/quillpad.exe" << QStringList{"C:\\site\\a.md", "12", "5"} << "/opt/postpark/";
    QTest::newRow("file line")
        << "/usr/bin/kate" << "%f --line %l --column %c" << "/site/a.md" << 1 << 1 << false
        << "/usr/bin/kate" << QStringList{"/site/a.md", "--line", "1", "--column", "1"} << "/usr/bin/";
    // The template is split at blanks before the path goes in, so a path with blanks stays one
    // argument. An editor given without a folder gets an empty working directory.
    QTest::newRow("path with blanks is one argument")
        << "kate" << "%f -l %l" << "/my site/a b.md" << 3 << 1 << false
        << "kate" << QStringList{"/my site/a b.md", "-l", "3"} << "";
    // A double quote that comes from the path groups nothing; only quotes written in the template
    // do.
    QTest::newRow("path with a double quote is one argument")
        << "kate" << "%f %l" << "/site/say \"hi\" x.md" << 3 << 1 << false
        << "kate" << QStringList{"/site/say \"hi\" x.md", "3"} << "";
    QTest::newRow("Japanese path") << "kate" << "%f" << "/サイト/記事 ｱ.md" << 1 << 1 << false
                                   << "kate" << QStringList{"/サイト/記事 ｱ.md"} << "";
    // Only the template is expanded: %l and %c inside the substituted path are left as written,
    // while +%l becomes +7.
    QTest::newRow("macro letters in the path stay")
        << "vi" << "+%l %f" << "/site/100%load%c.md" << 7 << 2 << false
        << "vi" << QStringList{"+7", "/site/100%load%c.md"} << "";
    QTest::newRow("editor path with blanks")
        << "C:/Program Files/ed/ed.exe" << "%f" << "C:/a.md" << 1 << 1 << true
        << "C:/Program Files/ed/ed.exe" << QStringList{"C:\\a.md"} << "C:/Program Files/ed/";
    // The program keeps its backslashes exactly, but the working directory is expected with
    // forward slashes, C:/tools/.
    QTest::newRow("editor path with backslashes")
        << "C:\\tools\\ed.exe" << "%f" << "C:/a.md" << 1 << 1 << true
        << "C:\\tools\\ed.exe" << QStringList{"C:\\a.md"} << "C:/tools/";
    // The quotes are removed and their contents kept as one argument. %b is expected to give 9,
    // the column, just as %c would.
    QTest::newRow("user's quotes group an argument")
        << "ed" << "\"-g %f:%l:%b\" -x" << "/a b.md" << 4 << 9 << false
        << "ed" << QStringList{"-g /a b.md:4:9", "-x"} << "";
    QTest::newRow("macros inside an argument")
        << "ed" << "--goto=%f:%l:%c" << "/a.md" << 4 << 9 << false
        << "ed" << QStringList{"--goto=/a.md:4:9"} << "";
    QTest::newRow("template without macros") << "ed" << "-n" << "/a.md" << 1 << 1 << false
                                             << "ed" << QStringList{"-n"} << "";
    // An empty template means no arguments, yet the command stays valid because an editor and a
    // path are present.
    QTest::newRow("empty template") << "ed" << "" << "/a.md" << 1 << 1 << false
                                    << "ed" << QStringList{} << "";
    // A percent sign before an unknown letter, at the end of a word or standing alone is kept as
    // text.
    QTest::newRow("lone percent") << "ed" << "%x 100% %" << "/a.md" << 1 << 1 << false
                                  << "ed" << QStringList{"%x", "100%", "%"} << "";
}

void ToolLaunchTest::editorCommand()
{
    QFETCH(QString, editor);
    QFETCH(QString, editorPara);
    QFETCH(QString, path);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(bool, windows);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, workingDirectory);

    // The leading :: is needed because inside this member the bare name editorCommand would mean
    // the test slot itself, not the free function.
    const LaunchCommand command = ::editorCommand(editor, editorPara, appDir, path, line, column,
                                                  windows ? PathStyle::Backslash : PathStyle::Slash);

    // Every row expects a valid command, the empty template included.
    QVERIFY(command.isValid());
    QCOMPARE(command.program, program);
    QCOMPARE(command.arguments, arguments);
    QCOMPARE(command.workingDirectory, workingDirectory);
}

// An editor set up through the toolkit, as earlier versions saved it, got
// its path between backslashes: a file that does not exist.
void ToolLaunchTest::editorSetUpByTheToolkit()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        // The inner block ends before load, so the QSettings object is destroyed and its values
        // are written to postpark.ini first.
        QSettings toolkit(dir.filePath("postpark.ini"), QSettings::IniFormat);
        toolkit.setIniCodec("UTF-8");
        toolkit.setValue("editor/editor", "/opt/Quill Pad/quill");
        // The quotes around %f in the stored template keep the path with a blank as one argument
        // and are dropped from it, as the expected list shows.
        toolkit.setValue("editor/editor_para", "\"%f\" -j%l");
    }
    AppConfig &config = AppConfig::instance();
    // load is given the temporary folder with a trailing slash, the folder postpark.ini was
    // written into.
    config.load(dir.path() + '/');

    // Column 3 has no effect because the stored template uses only %f and %l.
    const LaunchCommand command = ::editorCommand(config.editor, config.editorPara, appDir, "/site/my post.md", 12,
                                                  3, PathStyle::Slash);
    QCOMPARE(command.program, QString("/opt/Quill Pad/quill"));
    QCOMPARE(command.arguments, (QStringList{"/site/my post.md", "-j12"}));
}

void ToolLaunchTest::nothingToStart_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("path");

    // An empty editor or an empty path each make the command invalid.
    QTest::newRow("no editor") << "" << "/a.md";
    QTest::newRow("empty file record") << "kate" << "";
}

void ToolLaunchTest::nothingToStart()
{
    QFETCH(QString, editor);
    QFETCH(QString, path);

    QVERIFY(!::editorCommand(editor, QStringLiteral("%f"), appDir, path, 1, 1, PathStyle::Slash).isValid());
    // A default LaunchCommand is expected to be refused, so startDetached returns false for it.
    QVERIFY(!startDetached(LaunchCommand()));
}

void ToolLaunchTest::displayColumn_data()
{
    // pos counts UTF-16 code units into line, and expected is the display column reached there. A
    // tab jumps to the next multiple of tabColm, and a full-width character counts 2.
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("tabColm");
    QTest::addColumn<int>("expected");

    QTest::newRow("start of line") << "abc" << 0 << 4 << 0;
    QTest::newRow("ascii") << "abc" << 2 << 4 << 2;
    QTest::newRow("tab at the start") << "\tx" << 1 << 4 << 4;
    // a and b take columns 0 and 1, so the tab at column 2 jumps to 4. In the next row a tab
    // already at column 4 goes on to 8.
    QTest::newRow("tab after text") << "ab\tx" << 3 << 4 << 4;
    QTest::newRow("tab at a stop") << "abcd\tx" << 5 << 4 << 8;
    QTest::newRow("tab width 8") << "\t" << 1 << 8 << 8;
    QTest::newRow("two full-width characters") << "日本語" << 2 << 4 << 4;
    QTest::newRow("two half-width katakana") << "ｱｲｳ" << 2 << 4 << 2;
    QTest::newRow("katakana range ends") << QString(QChar(0xFF65)) + QChar(0xFF66) + QChar(0xFF9F) + QChar(0xFFA0)
                                         << 4 << 4 << 6;
    // A character beyond ASCII that is not half-width katakana counts 2, as é shows.
    QTest::newRow("Latin-1 letter counts 2") << "é" << 1 << 4 << 2;
    // The emoji is two code units, so pos 2 stands right after it; the pair counts 2 in all, not 2
    // per unit.
    QTest::newRow("surrogate pair is one wide character") << "😀x" << 2 << 4 << 2;
    QTest::newRow("tab after wide characters") << "日\tx" << 2 << 4 << 4;
    // With tabColm 0 each tab moves one column, so two tabs end at 2.
    QTest::newRow("tab width 0 taken as 1") << "\t\t" << 2 << 0 << 2;
    // A pos beyond the line's length is held to its end, giving the width of ab.
    QTest::newRow("position past the end") << "ab" << 9 << 4 << 2;
}

void ToolLaunchTest::displayColumn()
{
    QFETCH(QString, line);
    QFETCH(int, pos);
    QFETCH(int, tabColm);
    QFETCH(int, expected);

    // The :: picks the free function over this slot of the same name.
    QCOMPARE(::displayColumn(line, pos, tabColm), expected);
}

void ToolLaunchTest::siblingTool_data()
{
    // Each row expects the tool path built from appDir, then two arguments: the search path
    // unchanged and the selection with its regular-expression operators escaped.
    QTest::addColumn<QString>("searchPath");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("dot escaped") << "/site/" << "a.b" << false
                                 << "/opt/postpark/seeklode.exe" << QStringList{"/site/", "a\\.b"};
    // Each operator gets a backslash in front, but the selection's own backslash is passed on as a
    // single backslash, not doubled.
    QTest::newRow("every operator escaped, backslash kept")
        << "/site/" << "()[]{}^.$*+?|\\" << false
        << "/opt/postpark/seeklode.exe" << QStringList{"/site/", "\\(\\)\\[\\]\\{\\}\\^\\.\\$\\*\\+\\?\\|\\"};
    // Quotes and blanks in the selection are not parsed, so it stays a single argument.
    QTest::newRow("quotes and blanks stay in one argument")
        << "/my site/" << "x\" -y \"z" << false
        << "/opt/postpark/seeklode.exe" << QStringList{"/my site/", "x\" -y \"z"};
    // Backslash style changes only the tool's own path; the search path keeps its forward slashes.
    QTest::newRow("Windows tool path") << "C:/site/" << "draft" << true
                                       << "\\opt\\postpark\\seeklode.exe" << QStringList{"C:/site/", "draft"};
}

void ToolLaunchTest::siblingTool()
{
    QFETCH(QString, searchPath);
    QFETCH(QString, selection);
    QFETCH(bool, windows);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);

    const LaunchCommand command = siblingToolCommand(appDir, searchPath, selection,
                                                     windows ? PathStyle::Backslash : PathStyle::Slash);

    QCOMPARE(command.program, program);
    QCOMPARE(command.arguments, arguments);
    // Checked in every row: an empty search path or an empty selection makes the command invalid.
    QVERIFY(!siblingToolCommand(appDir, QString(), selection, PathStyle::Slash).isValid());
    QVERIFY(!siblingToolCommand(appDir, searchPath, QString(), PathStyle::Slash).isValid());
}

// Builds main around a QCoreApplication, so the tests run without a GUI.
QTEST_GUILESS_MAIN(ToolLaunchTest)

#include "tst_toollaunch.moc"
