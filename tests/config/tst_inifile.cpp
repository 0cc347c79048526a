#include "IniDocument.h"
#include "IniValue.h"

#include <QByteArray>
#include <QFile>
#include <QPoint>
#include <QSettings>
#include <QSize>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

// The mark toBytes puts at the start of every document it returns. The expected bytes in the tests
// are built by prefixing it, and a document that already starts with it must not get it twice.
const QByteArray kMark = QByteArrayLiteral("\xEF\xBB\xBF");

/// The value `written` stands for, read as a value of `kind`'s type; an
/// invalid value when it is not of that kind.
QVariant readAs(const QString &kind, const QString &written)
{
    // The readIni* functions for typed kinds return a result that may hold no value. An empty
    // result becomes an invalid QVariant, so a failed read never compares equal to a valid
    // expected value.
    const auto asVariant = [](const auto &value) { return value ? QVariant::fromValue(*value) : QVariant(); };
    if (kind == "text")
        return readIniText(written);
    if (kind == "list")
        return readIniTextList(written);
    if (kind == "bool")
        return asVariant(readIniBool(written));
    if (kind == "int")
        return asVariant(readIniInt(written));
    if (kind == "point")
        return asVariant(readIniPoint(written));
    if (kind == "size")
        return asVariant(readIniSize(written));
    // Any kind not named above falls through to byte arrays, so "bytes" rows end here, and so
    // would a misspelled kind.
    return asVariant(readIniByteArray(written));
}

// The inverse of readAs. The QVariant is first converted to the kind's C++ type, so the writer
// always gets the type it expects.
QString writtenAs(const QString &kind, const QVariant &value)
{
    if (kind == "text")
        return writeIniText(value.toString());
    if (kind == "list")
        return writeIniTextList(value.toStringList());
    if (kind == "bool")
        return writeIniBool(value.toBool());
    if (kind == "int")
        return writeIniInt(value.toInt());
    if (kind == "point")
        return writeIniPoint(value.toPoint());
    if (kind == "size")
        return writeIniSize(value.toSize());
    return writeIniByteArray(value.toByteArray());
}

/// How the toolkit hands back a value of `kind`.
QVariant toolkitAs(const QString &kind, const QVariant &stored)
{
    // QSettings returns plain INI values as text or a text list. Converting to the kind's type
    // lets the result compare with the row's typed QVariant. Points, sizes and byte arrays are
    // returned as stored, because the toolkit's @-forms already carry their type.
    if (kind == "text")
        return stored.toString();
    if (kind == "list")
        return stored.toStringList();
    if (kind == "bool")
        return stored.toBool();
    if (kind == "int")
        return stored.toInt();
    return stored;
}

// True when the text, or any item of a list, holds a UTF-16 surrogate, that is, a character beyond
// 16 bits such as "𠮷". Joining the items with no separator lets one scan cover a single text and a
// list alike.
bool beyond16Bits(const QVariant &value)
{
    const QString text = value.toStringList().join(QString());
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); });
}

/// A value of every kind the settings hold, with the characters that need
/// care in the toolkit's form.
void addValueRows(bool withListOfOneEmptyText)
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QVariant>("value");

    // Each text exercises one rule of the written form: commas, semicolons, equals signs and
    // quotes that need quoting or escaping, backslashes, leading and trailing blanks, a leading @,
    // control characters, text that looks like an escape ("\\x30b4"), characters beyond 16 bits,
    // and the empty text.
    const char *texts[] = {"plain", "日本語の記事", "𠮷野家 😀", "a, b", "x;y", "k=v", "\"q", "\"%f\" -j%l",
                           "C:\\Program Files\\Quill\\quill.exe", "C:\\temp\\my;site,x", "tab\there",
                           "line\nbreak\r\n", " lead", "trail ", "@at", "@@two", "@Invalid()", "", "bell\a\x01\x7f",
                           "a\\", "100%", "\\x30b4", "é ü", "\"%f\" +%l"};
    for (const char *text : texts)
        QTest::newRow(qPrintable("text " + QString::fromUtf8(text))) << "text" << QVariant(QString::fromUtf8(text));
    // A zero character cannot sit inside a C string literal, so this text is built from parts. The
    // digit after the zero checks that the zero's escape does not swallow it.
    QTest::newRow("text with a zero") << "text" << QVariant(QString("a") + QChar(0) + "1");

    QVector<QStringList> lists = {{},
                                  {"a"},
                                  {"", ""},
                                  {"bak", ".git"},
                                  {"/a, b", "\"q", "@x", "日本", "𠮷", " x ", "C:\\dir\\", "semi;colon", ""}};
    // Only the program-writes direction uses this row, because the toolkit writes a one-empty-item
    // list as an empty value.
    if (withListOfOneEmptyText)
        lists.append(QStringList{""});
    for (const QStringList &list : lists)
        QTest::newRow(qPrintable("list [" + list.join("|") + "]")) << "list" << QVariant(list);

    QTest::newRow("true") << "bool" << QVariant(true);
    QTest::newRow("false") << "bool" << QVariant(false);
    QTest::newRow("int") << "int" << QVariant(-12);
    QTest::newRow("large int") << "int" << QVariant(2147483647);
    QTest::newRow("point") << "point" << QVariant(QPoint(-5, 1200));
    QTest::newRow("size") << "size" << QVariant(QSize(800, 600));
    // All 256 byte values, so every byte needs a form that survives being written and read.
    QByteArray everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte.append(char(b));
    QTest::newRow("bytes") << "bytes" << QVariant(everyByte);
    QTest::newRow("no bytes") << "bytes" << QVariant(QByteArray());
}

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

    void textIsRead_data();
    void textIsRead();
    void textIsWrittenInTheToolkitsForm_data();
    void textIsWrittenInTheToolkitsForm();
    void listsReadAndWritten_data();
    void listsReadAndWritten();
    void otherKinds_data();
    void otherKinds();
    void byteArraysInTheToolkitsForm_data();
    void byteArraysInTheToolkitsForm();
    void toolkitWritesProgramReads_data();
    void toolkitWritesProgramReads();
    void programWritesToolkitReads_data();
    void programWritesToolkitReads();
    void keysInTheToolkitsForm_data();
    void keysInTheToolkitsForm();
};

void TestIniFile::untouchedDocumentComesBackAsRead_data()
{
    // before is the file as read. after is what toBytes must give when nothing was changed.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("plain LF gets the mark") << QByteArray("[General]\na=1\n") << kMark + "[General]\na=1\n";
    // The CR LF pairs become LF. The lone CR is no line break here, so "b=2\rc=3" stays one line
    // and keeps its CR.
    QTest::newRow("CR LF to LF, lone CR kept")
        << QByteArray("a=1\r\nb=2\rc=3\r\n") << kMark + "a=1\nb=2\rc=3\n";
    QTest::newRow("mark not doubled") << kMark + "path=/記事\n" << kMark + "path=/記事\n";
    // toBytes ends the last line with a break even when the file did not.
    QTest::newRow("last line without a break gets one") << QByteArray("a=1") << kMark + "a=1\n";
    // An empty file comes back as the mark alone, with no line added.
    QTest::newRow("empty file") << QByteArray() << kMark;
    // Comment lines, blank lines, blanks around "=", trailing blanks, a second "=" and a line with
    // no "=" must all come back byte for byte.
    const QByteArray handMade = "; my editor\n[editor]\neditor = kate   \n# old: gedit\n\n[mine]\nx==y\njunk line\n";
    QTest::newRow("comments, spacing, unknown keys and odd lines") << handMade << kMark + handMade;
    // These bytes are not valid UTF-8. They must pass through unchanged, so lines nobody edited
    // are kept as bytes and not decoded and encoded again.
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

    // Only the value part is replaced. The blanks after "=" are kept ("=  kate" becomes "=  vim").
    QTest::newRow("new value, spacing kept")
        << QByteArray("[editor]\neditor =  kate\n") << "editor/editor" << "vim" << QByteArray("[editor]\neditor =  vim\n");
    // Setting a value equal to the one read leaves the line exactly as it was, with its tab and
    // trailing blanks.
    QTest::newRow("same value: line untouched")
        << QByteArray("[editor]\neditor =\tkate  \n") << "editor/editor" << "kate"
        << QByteArray("[editor]\neditor =\tkate  \n");
    // A new key goes after the last key of its section, before the blank line that divides it from
    // [b].
    QTest::newRow("missing key at the end of its section")
        << QByteArray("[a]\nx=1\n\n[b]\ny=2\n") << "a/z" << "3" << QByteArray("[a]\nx=1\nz=3\n\n[b]\ny=2\n");
    // A missing section is appended after a blank line, with the key under it.
    QTest::newRow("missing section at the end, after a blank line")
        << QByteArray("[a]\nx=1\n") << "b/y" << "2" << QByteArray("[a]\nx=1\n\n[b]\ny=2\n");
    // A key with no "/" belongs to General. When there is no such section, one is put at the top,
    // followed by a blank line.
    QTest::newRow("general key in a file without its section")
        << QByteArray("[a]\nx=1\n") << "pos" << "1" << QByteArray("[General]\npos=1\n\n[a]\nx=1\n");
    // Keys above the first header count as General, so the new key joins them and no header is
    // added.
    QTest::newRow("general key after the keys above the first section")
        << QByteArray("top=1\n[a]\nx=1\n") << "pos" << "2" << QByteArray("top=1\npos=2\n[a]\nx=1\n");
    // Comment and blank lines above the first section stay on top, and the new General section
    // goes below them.
    QTest::newRow("general section after the comments above the first section")
        << QByteArray("; by hand\n\n[a]\nx=1\n") << "pos" << "2" << QByteArray("; by hand\n\n[General]\npos=2\n\n[a]\nx=1\n");
    // Section names match without regard to letter case, so "[general]" takes the General key and
    // no second section is made.
    QTest::newRow("general section in another letter case")
        << QByteArray("[general]\npos=1\n") << "pos" << "2" << QByteArray("[general]\npos=2\n");
    // With a duplicate key, the last line is the one rewritten, matching value(), which returns
    // the last.
    QTest::newRow("key written twice: the last one, which counts")
        << QByteArray("[a]\nx=1\nx=2\n") << "a/x" << "3" << QByteArray("[a]\nx=1\nx=3\n");
    // A line starting with ";" is a comment even when it looks like "x=1", so a real x line is
    // appended after it.
    QTest::newRow("a comment is no key")
        << QByteArray("[a]\n;x=1\n") << "a/x" << "2" << QByteArray("[a]\n;x=1\nx=2\n");
    // Starting from an empty document, a General section is made and the Japanese value is stored
    // as UTF-8 bytes.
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

    // after is written without the mark, and toBytes adds it to edited documents too.
    QCOMPARE(document.toBytes(), kMark + after);
    // value() gives back the text just set, so setValue stores the written form as given.
    QCOMPARE(document.value(key), text);
}

void TestIniFile::keysAndValues()
{
    // The path value has ASCII blanks around it and a full-width space before its trailing blank.
    // In langlist, markdown appears twice and "cpp" only inside a comment.
    const IniDocument document = IniDocument::fromBytes(
        "[General]\npath =  /a b　 \n[langlist]\nmarkdown=md\n; cpp=c\ntext=\nmarkdown=MD\n[color]\nx=1\n");

    QCOMPARE(document.value("path"), QString("/a b　")); // a full-width space is no blank
    // Each key is listed once, in the order of its first line, and commented keys are left out.
    QCOMPARE(document.keysOf("langlist"), (QStringList{"markdown", "text"}));
    // With a duplicate key, the later line wins, so "MD" and not "md".
    QCOMPARE(document.value("langlist/markdown"), QString("MD"));
    QVERIFY(document.contains("langlist/text"));
    QVERIFY(!document.contains("langlist/cpp"));
    // "x" exists only in [color]. A name with no "/" looks in General alone.
    QVERIFY(!document.contains("x"));
    // A missing key gives empty text, not an error.
    QCOMPARE(document.value("missing"), QString());
}

void TestIniFile::textIsRead_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("text");

    // Not in the toolkit's form: as written.
    for (const char *asWritten : {"\"%f\" +%l", "--pos %l,%c %f", "C:\\Program Files\\ed\\ed.exe",
                                  "/ホーム/記事 下書き", "a \"b\" c", "\"not closed", "\"%f\" \"%l\"",
                                  "\"ends in a backslash\\\"", "x;y=z # not a comment", "a=b \\\\", "@/lists/site.ini"})
        QTest::newRow(asWritten) << QString::fromUtf8(asWritten) << QString::fromUtf8(asWritten);
    // ASCII blanks and tabs around a value are trimmed before it is read.
    QTest::newRow("blanks around") << " \t/site/ \t" << "/site/";
    // Hand-written quotes are taken away, while backslashes that start no escape the toolkit
    // knows, such as "\P" and "\e", stay as they are.
    QTest::newRow("hand-written quoted form keeps other backslashes")
        << "\"C:\\Program Files\\ed\"" << "C:\\Program Files\\ed";

    // In the toolkit's form: as the toolkit reads it.
    QTest::newRow("quoted") << "\"/a, b\"" << "/a, b";
    QTest::newRow("quoted with escapes") << "\"say \\\"hi\\\"\\n\\x01\\\\\"" << "say \"hi\"\n\x01\\";
    // Without quotes, \" still stands for a quote when the text is otherwise in the toolkit's
    // form.
    QTest::newRow("escaped quotes") << "\\\"%f\\\" -j%l" << "\"%f\" -j%l";
    // Doubled backslashes read as single ones.
    QTest::newRow("escaped backslashes") << "C:\\\\Program Files\\\\ed.exe" << "C:\\Program Files\\ed.exe";
    // Here "\t" is a known escape and reads as a tab. This is the case where hand-written paths
    // and the toolkit's form cannot be told apart.
    QTest::newRow("a tab, by its escape") << "C:\\temp" << "C:\temp";
    // \x escapes give 16-bit code units, the form the toolkit writes without a text codec.
    // "\x30b4" is one unit, not "\x30" followed by "b4".
    QTest::newRow("written without a codec") << "IPA\\x30b4\\x30b7\\x30c3\\x30af" << "IPAゴシック";
    // Two \x escapes that form a surrogate pair join into one character.
    QTest::newRow("a character beyond 16 bits without a codec") << "\\xd842\\xdfb7" << "𠮷";
    // In the @String(...) form the digit after \0 is escaped too (\x31), so it is not read as part
    // of the zero's escape.
    QTest::newRow("a zero and a digit") << "@String(a\\0\\x31)" << QString("a") + QChar(0) + "1";
    // A doubled leading @ stands for a single one.
    QTest::newRow("a leading @") << "@@at" << "@at";
    // "@Invalid()" reads as empty text.
    QTest::newRow("no value") << "@Invalid()" << "";
    // An escaped blank survives the trimming of the end of the value, giving two trailing blanks
    // in all.
    QTest::newRow("escaped blank at the end") << "a \\x20" << "a  ";
}

void TestIniFile::textIsRead()
{
    QFETCH(QString, written);
    QFETCH(QString, text);
    QCOMPARE(readIniText(written), text);
}

void TestIniFile::textIsWrittenInTheToolkitsForm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");

    // Non-ASCII characters, a percent sign and the empty text are written as they are, with no
    // quotes or escapes.
    for (const char *asItIs : {"/記事/下書き 一覧", "100%", ""})
        QTest::newRow(asItIs) << QString::fromUtf8(asItIs) << QString::fromUtf8(asItIs);
    QTest::newRow("quotes") << "\"%f\" +%l" << "\\\"%f\\\" +%l";
    // A comma is handled by quoting the whole text, not by escaping the comma.
    QTest::newRow("comma") << "--pos %l,%c %f" << "\"--pos %l,%c %f\"";
    // Each backslash is doubled.
    QTest::newRow("backslashes") << "C:\\tools\\ed.exe" << "C:\\\\tools\\\\ed.exe";
    QTest::newRow("semicolon and equals") << "x;y=z" << "\"x;y=z\"";
    // Leading or trailing blanks are kept by quoting, since unquoted values are trimmed on
    // reading.
    QTest::newRow("blank at the start") << " /site" << "\" /site\"";
    QTest::newRow("blank at the end") << "/site " << "\"/site \"";
    QTest::newRow("line break") << "/記事\r\n/line" << "/記事\\r\\n/line";
    // A tab becomes \t and byte 1 becomes \x1. The letter c after it is a hex digit, so it is
    // written as \x63, or it would extend \x1. The last character is written as it is.
    QTest::newRow("tab and control characters") << "a\tb\x01" "c\x7f" << "a\\tb\\x1\\x63\x7f";
    QTest::newRow("a leading @") << "@at" << "@@at";
    // Characters beyond 16 bits are written as themselves and not as \x pairs.
    QTest::newRow("beyond 16 bits") << "𠮷" << "𠮷";
}

void TestIniFile::textIsWrittenInTheToolkitsForm()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    QCOMPARE(writeIniText(text), written);
    // Every expected written form must also read back to its text.
    QCOMPARE(readIniText(written), text);
}

void TestIniFile::listsReadAndWritten_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QStringList>("items");
    // True when writeIniTextList gives exactly the written text. Rows marked false are forms the
    // reader accepts but the writer does not produce.
    QTest::addColumn<bool>("writtenSo");

    QTest::newRow("comma separated") << "bak, .git, 下書き" << QStringList{"bak", ".git", "下書き"} << true;
    // Items without a blank after the comma are read, but the writer always puts ", ".
    QTest::newRow("no blank after the commas") << "bak,.git" << QStringList{"bak", ".git"} << false;
    QTest::newRow("backslashes and quotes inside, by hand")
        << "C:\\tmp\\, a \"b\" c" << QStringList{"C:\\tmp\\", "a \"b\" c"} << false;
    QTest::newRow("backslashes and quotes inside, by the toolkit")
        << "C:\\\\tmp\\\\, a \\\"b\\\" c" << QStringList{"C:\\tmp\\", "a \"b\" c"} << true;
    QTest::newRow("quoted items hold commas and blanks")
        << "\"/a, b\", /日本語, , \" x\"" << QStringList{"/a, b", "/日本語", "", " x"} << true;
    QTest::newRow("a leading @ in an item") << "@@a, b" << QStringList{"@a", "b"} << true;
    QTest::newRow("one item") << "bak" << QStringList{"bak"} << true;
    // A single empty item is written as a pair of quotes, so it differs from an empty list.
    QTest::newRow("one empty item") << "\"\"" << QStringList{""} << true;
    QTest::newRow("empty list") << "@Invalid()" << QStringList{} << true;
    // An empty value reads as an empty list, not as a list of one empty item.
    QTest::newRow("empty list as earlier versions wrote it") << "" << QStringList{} << false;
    // A trailing ", " gives an empty last item.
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
    // Whatever its written form, each list survives writing and reading again.
    QCOMPARE(readIniTextList(writeIniTextList(items)), items);
}

void TestIniFile::otherKinds_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QVariant>("expected"); // invalid: not understood

    QTest::newRow("true") << "true" << "bool" << QVariant(true);
    QTest::newRow("False") << "False" << "bool" << QVariant(false);
    // Any nonzero number reads as true.
    QTest::newRow("2 as bool") << "2" << "bool" << QVariant(true);
    // "yes" is not a form the bool reader accepts, so the result is invalid.
    QTest::newRow("yes") << "yes" << "bool" << QVariant();
    // Blanks around a number are trimmed before it is parsed.
    QTest::newRow("int") << " -12 " << "int" << QVariant(-12);
    QTest::newRow("four") << "four" << "int" << QVariant();
    QTest::newRow("point") << "@Point(-5 1200)" << "point" << QVariant(QPoint(-5, 1200));
    // A point needs both numbers. One alone gives no value.
    QTest::newRow("half a point") << "@Point(5)" << "point" << QVariant();
    QTest::newRow("size") << "@Size(800 600)" << "size" << QVariant(QSize(800, 600));
    // Only the "@Size(w h)" form is a size. "800x600" is not.
    QTest::newRow("size by hand") << "800x600" << "size" << QVariant();
    // Four numbers under another type name are not taken as a size.
    QTest::newRow("a rect is no size") << "@Rect(1 2 3 4)" << "size" << QVariant();
    // A point in the toolkit's streamed @Variant form is read as well.
    QTest::newRow("point streamed by the toolkit")
        << "@Variant(\\0\\0\\0\\x19\\0\\0\\0\\x1\\0\\0\\0\\x2)" << "point" << QVariant(QPoint(1, 2));
    // Quotes around a number are removed before it is parsed.
    QTest::newRow("quoted number") << "\"8\"" << "int" << QVariant(8);
}

void TestIniFile::otherKinds()
{
    QFETCH(QString, written);
    QFETCH(QString, kind);
    QFETCH(QVariant, expected);
    QCOMPARE(readAs(kind, written), expected);
}

void TestIniFile::byteArraysInTheToolkitsForm_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QByteArray everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte.append(char(b));
    QTest::newRow("every byte") << everyByte;
    // Bytes that need escaping or break a line: a zero, a high byte, CR LF, a comma and an equals
    // sign.
    QTest::newRow("window state") << QByteArray("\x01\x00\xff\r\n,=", 7);
    // Digits and hex letters that follow escaped bytes must not be read as part of those escapes.
    QTest::newRow("digits after escapes") << QByteArray("\x00" "12\x7f" "ab\x1f" "9", 8);
    QTest::newRow("blanks at the ends") << QByteArray(" x ");
    QTest::newRow("quote, backslash, semicolon") << QByteArray("\"\\;");
    // A single zero byte must stay apart from the empty array.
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
        // QSettings writes the file when it is destroyed at the end of this block, so the file is
        // complete before it is read.
        toolkit.setValue("geometry", bytes);
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const IniDocument written = IniDocument::fromBytes(file.readAll());
    file.close();
    // value_or puts a marker in place of a failed read, so a failed read can never equal the
    // expected bytes.
    QCOMPARE(readIniByteArray(written.value("geometry")).value_or("not read"), bytes);
    // The program's written form must be exactly the text the toolkit wrote.
    QCOMPARE(writeIniByteArray(bytes), written.value("geometry"));

    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file is rewritten with only the program's form, so the next QSettings reads the
    // program's text and not its own.
    file.write("[General]\ngeometry=" + writeIniByteArray(bytes).toUtf8() + "\n");
    file.close();
    QCOMPARE(QSettings(path, QSettings::IniFormat).value("geometry").toByteArray(), bytes);
}

void TestIniFile::toolkitWritesProgramReads_data()
{
    // The toolkit writes a list of one empty text as an empty value, which
    // this program reads as no list, as its earlier versions wrote that.
    addValueRows(false);
}

// Settings an earlier version wrote through the toolkit, with its text codec
// or without one, read here as the toolkit reads them.
void TestIniFile::toolkitWritesProgramReads()
{
    QFETCH(QString, kind);
    QFETCH(QVariant, value);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    // Each value is written once with the toolkit's UTF-8 codec and once without one. Both files
    // must read the same here.
    for (const bool withCodec : {true, false}) {
        // The toolkit's writer with a codec loses both halves of each
        // character beyond 16 bits.
        if (withCodec && beyond16Bits(value))
            continue;
        // One file per pass, so the second pass cannot read what the first wrote.
        const QString path = dir.filePath(withCodec ? "utf8.ini" : "plain.ini");
        {
            QSettings toolkit(path, QSettings::IniFormat);
            if (withCodec)
                toolkit.setIniCodec("UTF-8");
            toolkit.setValue("group/key", value);
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString written = IniDocument::fromBytes(file.readAll()).value("group/key");
        // On a mismatch the written text is printed, to show which form failed.
        QVERIFY2(readAs(kind, written) == value, qPrintable(written));
    }
}

void TestIniFile::programWritesToolkitReads_data()
{
    addValueRows(true);
}

// What this program writes reads back alike in the toolkit and here.
void TestIniFile::programWritesToolkitReads()
{
    QFETCH(QString, kind);
    QFETCH(QVariant, value);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("postpark.ini");
    // The key starts with an old value and another key follows it, so the test shows setValue
    // replacing the line and not running into the next one.
    IniDocument document = IniDocument::fromBytes("[group]\nkey=old\nnext=1\n");
    document.setValue("group/key", writtenAs(kind, value));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(document.toBytes());
    file.close();

    QSettings toolkit(path, QSettings::IniFormat);
    toolkit.setIniCodec("UTF-8");
    // The toolkit reads the program's UTF-8 file and must get the same typed value back.
    QCOMPARE(toolkitAs(kind, toolkit.value("group/key")), value);
    QCOMPARE(toolkit.value("group/next").toString(), QString("1")); // the next line not swallowed
    // The program must also read its own written form back to the same value.
    QCOMPARE(readAs(kind, document.value("group/key")), value);
}

void TestIniFile::keysInTheToolkitsForm_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("name");

    QTest::newRow("plain") << QByteArray("markdown=1") << "markdown";
    // Percent-encoded characters in a key are decoded: %2B is "+".
    QTest::newRow("percent-encoded") << QByteArray("c%2B%2B=1") << "c++";
    // %U with four hex digits is the toolkit's form for characters beyond Latin-1.
    QTest::newRow("beyond Latin-1") << QByteArray("%U65E5%U672C%U8A9E=1") << "日本語";
    // A backslash in a key stands for "/", so the name holds a slash.
    QTest::newRow("a slash") << QByteArray("a\\b=1") << "a/b";
    // Keys not in the toolkit's encoding are taken literally: a "+" as is, and a lone "%" not
    // followed by hex digits.
    QTest::newRow("by hand: not the toolkit's") << QByteArray("c++=1") << "c++";
    QTest::newRow("by hand: a lone percent") << QByteArray("100%=1") << "100%";
    QTest::newRow("by hand: Japanese") << QByteArray("日本語=1") << "日本語";
}

void TestIniFile::keysInTheToolkitsForm()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, name);
    // The section name is percent-decoded too, so "[lang%20list]" is found as "lang list".
    const IniDocument document = IniDocument::fromBytes("[lang%20list]\n" + line + "\n");
    QCOMPARE(document.keysOf("lang list"), QStringList{name});
    QCOMPARE(document.value("lang list/" + name), QString("1"));
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
