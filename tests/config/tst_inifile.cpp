#include "IniDocument.h"
#include "IniValue.h"

#include <QByteArray>
#include <QFile>
#include <QPoint>
#include <QSettings>
#include <QSize>
#include <QTemporaryDir>
#include <QtTest>



namespace {

const QByteArray kMark = QByteArrayLiteral("\xEF\xBB\xBF");

} // namespace

// The settings file as lines, and the written forms of its values.
class TestIniFile : public QObject
{
    Q_OBJECT

private slots:
    void untouchedDocumentComesBackAsRead_data();
    void untouchedDocumentComesBackAsRead();
    void setValueChangesOnlyItsLine_data();
    void setValueChangesOnlyItsLine();
    void keysAndValues();

    void textIsReadAsWritten_data();
    void textIsReadAsWritten();
    void textIsWrittenToReadBack_data();
    void textIsWrittenToReadBack();
    void listsReadAndWritten_data();
    void listsReadAndWritten();
    void otherKinds_data();
    void otherKinds();
    void byteArraysInTheToolkitsForm_data();
    void byteArraysInTheToolkitsForm();
};

void TestIniFile::untouchedDocumentComesBackAsRead_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("plain LF gets the mark") << QByteArray("[General]\na=1\n") << kMark + "[General]\na=1\n";
    QTest::newRow("CR LF to LF, lone CR kept")
        << QByteArray("a=1\r\nb=2\rc=3\r\n") << kMark + "a=1\nb=2\rc=3\n";
    QTest::newRow("mark not doubled") << kMark + "path=/記事\n" << kMark + "path=/記事\n";
    QTest::newRow("last line without a break gets one") << QByteArray("a=1") << kMark + "a=1\n";
    QTest::newRow("empty file") << QByteArray() << kMark;
    const QByteArray handMade = "; my editor\n[editor]\neditor = kate   \n# old: gedit\n\n[mine]\nx==y\njunk line\n";
    QTest::newRow("comments, spacing, unknown keys and odd lines") << handMade << kMark + handMade;
    const QByteArray shiftJis = "[General]\npath=/\x8b\x4c\x8e\x96\n";
    QTest::newRow("bytes that are not UTF-8") << shiftJis << kMark + shiftJis;
}

void TestIniFile::untouchedDocumentComesBackAsRead()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QCOMPARE(IniDocument::fromBytes(before).toBytes(), after);
}

void TestIniFile::setValueChangesOnlyItsLine_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("new value, spacing kept")
        << QByteArray("[editor]\neditor =  kate\n") << "editor/editor" << "vim" << QByteArray("[editor]\neditor =  vim\n");
    QTest::newRow("same value: line untouched")
        << QByteArray("[editor]\neditor =\tkate  \n") << "editor/editor" << "kate"
        << QByteArray("[editor]\neditor =\tkate  \n");
    QTest::newRow("missing key at the end of its section")
        << QByteArray("[a]\nx=1\n\n[b]\ny=2\n") << "a/z" << "3" << QByteArray("[a]\nx=1\nz=3\n\n[b]\ny=2\n");
    QTest::newRow("missing section at the end, after a blank line")
        << QByteArray("[a]\nx=1\n") << "b/y" << "2" << QByteArray("[a]\nx=1\n\n[b]\ny=2\n");
    QTest::newRow("general key in a file without its section")
        << QByteArray("[a]\nx=1\n") << "pos" << "1" << QByteArray("[General]\npos=1\n\n[a]\nx=1\n");
    QTest::newRow("general key after the keys above the first section")
        << QByteArray("top=1\n[a]\nx=1\n") << "pos" << "2" << QByteArray("top=1\npos=2\n[a]\nx=1\n");
    QTest::newRow("general section after the comments above the first section")
        << QByteArray("; by hand\n\n[a]\nx=1\n") << "pos" << "2" << QByteArray("; by hand\n\n[General]\npos=2\n\n[a]\nx=1\n");
    QTest::newRow("general section in another letter case")
        << QByteArray("[general]\npos=1\n") << "pos" << "2" << QByteArray("[general]\npos=2\n");
    QTest::newRow("key written twice: the last one, which counts")
        << QByteArray("[a]\nx=1\nx=2\n") << "a/x" << "3" << QByteArray("[a]\nx=1\nx=3\n");
    QTest::newRow("a comment is no key")
        << QByteArray("[a]\n;x=1\n") << "a/x" << "2" << QByteArray("[a]\n;x=1\nx=2\n");
    QTest::newRow("Japanese value") << QByteArray() << "path" << "/ブログ/記事"
                                    << QByteArray("[General]\npath=/ブログ/記事\n");
}

void TestIniFile::setValueChangesOnlyItsLine()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(QByteArray, after);

    IniDocument document = IniDocument::fromBytes(before);
    document.setValue(key, text);

    QCOMPARE(document.toBytes(), kMark + after);
    QCOMPARE(document.value(key), text);
}

void TestIniFile::keysAndValues()
{
    const IniDocument document = IniDocument::fromBytes(
        "[General]\npath =  /a b　 \n[langlist]\nmarkdown=md\n; cpp=c\ntext=\nmarkdown=MD\n[color]\nx=1\n");

    QCOMPARE(document.value("path"), QString("/a b　")); // a full-width space is no blank
    QCOMPARE(document.keysOf("langlist"), (QStringList{"markdown", "text"}));
    QCOMPARE(document.value("langlist/markdown"), QString("MD"));
    QVERIFY(document.contains("langlist/text"));
    QVERIFY(!document.contains("langlist/cpp"));
    QVERIFY(!document.contains("x"));
    QCOMPARE(document.value("missing"), QString());
}

void TestIniFile::textIsReadAsWritten_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("text");

    for (const char *asWritten : {"\"%f\" +%l", "--pos %l,%c %f", "C:\\Program Files\\ed\\ed.exe",
                                  "/ホーム/記事 下書き", "a \"b\" c", "\"not closed", "\"%f\" \"%l\"",
                                  "\"ends in a backslash\\\"", "x;y=z # not a comment", "@/lists/site.ini"})
        QTest::newRow(asWritten) << QString::fromUtf8(asWritten) << QString::fromUtf8(asWritten);
    QTest::newRow("blanks around") << " \t/site/ \t" << "/site/";
    QTest::newRow("quoted form") << "\"/a, b\"" << "/a, b";
    QTest::newRow("quoted form with escapes") << "\"say \\\"hi\\\"\\n\\x01\\\\\"" << "say \"hi\"\n\x01\\";
    QTest::newRow("quoted form keeps other backslashes") << "\"C:\\Program Files\\ed\"" << "C:\\Program Files\\ed";
}

void TestIniFile::textIsReadAsWritten()
{
    QFETCH(QString, written);
    QFETCH(QString, text);
    QCOMPARE(readIniText(written), text);
}

void TestIniFile::textIsWrittenToReadBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");

    for (const char *asItIs : {"\"%f\" +%l", "--pos %l,%c %f", "C:\\tools\\ed.exe", "/記事/下書き 一覧",
                               "a \"b\" c", "100%", "x;y=z", ""})
        QTest::newRow(asItIs) << QString::fromUtf8(asItIs) << QString::fromUtf8(asItIs);
    QTest::newRow("blank at the start") << " /site" << "\" /site\"";
    QTest::newRow("blank at the end") << "/site " << "\"/site \"";
    QTest::newRow("line break") << "/記事\r\n/line" << "\"/記事\\r\\n/line\"";
    QTest::newRow("tab and control character") << "a\tb\x01" << "\"a\\tb\\x01\"";
    QTest::newRow("the quoted form itself") << "\"x\"" << "\"\\\"x\\\"\"";
    QTest::newRow("backslash in a quoted value") << " C:\\dir\\" << "\" C:\\\\dir\\\\\"";
}

void TestIniFile::textIsWrittenToReadBack()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    QCOMPARE(writeIniText(text), written);
    QCOMPARE(readIniText(written), text);
}

void TestIniFile::listsReadAndWritten_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<bool>("writtenSo");

    QTest::newRow("comma separated") << "bak, .git, 下書き" << QStringList{"bak", ".git", "下書き"} << true;
    QTest::newRow("no blank after the commas") << "bak,.git" << QStringList{"bak", ".git"} << false;
    QTest::newRow("backslashes and quotes inside")
        << "C:\\tmp\\, a \"b\" c" << QStringList{"C:\\tmp\\", "a \"b\" c"} << true;
    QTest::newRow("quoted items hold commas and blanks")
        << "\"/a, b\", /日本語, \"\", \" x\"" << QStringList{"/a, b", "/日本語", "", " x"} << true;
    QTest::newRow("one item") << "bak" << QStringList{"bak"} << true;
    QTest::newRow("empty list") << "" << QStringList{} << true;
    QTest::newRow("the toolkit's empty list") << "@Invalid()" << QStringList{} << false;
    QTest::newRow("empty item at the end") << "a, " << QStringList{"a", ""} << false;
}

void TestIniFile::listsReadAndWritten()
{
    QFETCH(QString, written);
    QFETCH(QStringList, items);
    QFETCH(bool, writtenSo);

    QCOMPARE(readIniTextList(written), items);
    if (writtenSo)
        QCOMPARE(writeIniTextList(items), written);
    QCOMPARE(readIniTextList(writeIniTextList(items)), items);
}

void TestIniFile::otherKinds_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QVariant>("expected"); // invalid: not understood

    QTest::newRow("true") << "true" << "bool" << QVariant(true);
    QTest::newRow("False") << "False" << "bool" << QVariant(false);
    QTest::newRow("2 as bool") << "2" << "bool" << QVariant(true);
    QTest::newRow("yes") << "yes" << "bool" << QVariant();
    QTest::newRow("int") << " -12 " << "int" << QVariant(-12);
    QTest::newRow("four") << "four" << "int" << QVariant();
    QTest::newRow("point") << "@Point(-5 1200)" << "point" << QVariant(QPoint(-5, 1200));
    QTest::newRow("half a point") << "@Point(5)" << "point" << QVariant();
    QTest::newRow("size") << "@Size(800 600)" << "size" << QVariant(QSize(800, 600));
    QTest::newRow("size by hand") << "800x600" << "size" << QVariant();
}

void TestIniFile::otherKinds()
{
    QFETCH(QString, written);
    QFETCH(QString, kind);
    QFETCH(QVariant, expected);

    const auto asVariant = [](const auto &value) { return value ? QVariant::fromValue(*value) : QVariant(); };
    QVariant read;
    if (kind == "bool")
        read = asVariant(readIniBool(written));
    else if (kind == "int")
        read = asVariant(readIniInt(written));
    else if (kind == "point")
        read = asVariant(readIniPoint(written));
    else
        read = asVariant(readIniSize(written));
    QCOMPARE(read, expected);
}

void TestIniFile::byteArraysInTheToolkitsForm_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QByteArray everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte.append(char(b));
    QTest::newRow("every byte") << everyByte;
    QTest::newRow("window state") << QByteArray("\x01\x00\xff\r\n,=", 7);
    QTest::newRow("digits after escapes") << QByteArray("\x00" "12\x7f" "ab\x1f" "9", 8);
    QTest::newRow("blanks at the ends") << QByteArray(" x ");
    QTest::newRow("quote, backslash, semicolon") << QByteArray("\"\\;");
    QTest::newRow("one zero byte") << QByteArray(1, '\0');
    QTest::newRow("empty") << QByteArray();
}

// Window states written by earlier versions through the toolkit must still
// read, and the toolkit must read ours.
void TestIniFile::byteArraysInTheToolkitsForm()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("a.ini");

    {
        QSettings toolkit(path, QSettings::IniFormat);
        toolkit.setValue("geometry", bytes);
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const IniDocument written = IniDocument::fromBytes(file.readAll());
    file.close();
    QCOMPARE(readIniByteArray(written.value("geometry")).value_or("not read"), bytes);
    QCOMPARE(writeIniByteArray(bytes), written.value("geometry"));

    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[General]\ngeometry=" + writeIniByteArray(bytes).toUtf8() + "\n");
    file.close();
    QCOMPARE(QSettings(path, QSettings::IniFormat).value("geometry").toByteArray(), bytes);
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
