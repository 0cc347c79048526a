/*
 * Tests AppConfig on settings files that people edit by hand or that the toolkit wrote, through
 * the file helpers of SettingsFileTest. Each test writes a file into a fresh folder, loads the
 * shared AppConfig::instance() from it and checks fields. Most then save and check that the lines
 * nobody changed keep their bytes. A value that cannot be parsed takes its default, is listed in
 * keysNotUnderstood and stays in the file until its field is changed. Because the config object is
 * shared, every test calls load before it checks anything.
 */
#include "AppConfig.h"
#include "SettingsFileTest.h"

#include <QColor>
#include <QFile>
#include <QSettings>
#include <QHash>
#include <QPoint>
#include <QtTest>

// Settings written by hand into "postpark.ini": read as written, kept as
// written, and a value that cannot be read neither taken nor destroyed.
class TestSettingsByHand : public SettingsFileTest
{
    Q_OBJECT

private slots:
    void init();

    void valueNotUnderstoodTakesItsDefaultAndStays_data();
    void valueNotUnderstoodTakesItsDefaultAndStays();
    void valueNotUnderstoodGoesOnceChanged();
    void handWrittenTextReadAsWrittenAndKept_data();
    void handWrittenTextReadAsWrittenAndKept();
    void changedTextReadsBackTheSame_data();
    void changedTextReadsBackTheSame();
    void filesOfEarlierVersionsKeepTheirMeaning_data();
    void filesOfEarlierVersionsKeepTheirMeaning();
    void languageNamesWrittenByTheToolkit();
};

void TestSettingsByHand::init()
{
    // The test fails at once when the folder cannot be made.
    QVERIFY(makeFolder());
}

void TestSettingsByHand::valueNotUnderstoodTakesItsDefaultAndStays_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("taken");

    // "whiteish" is no colour, so foreColor takes its default, white.
    QTest::newRow("colour") << QByteArray("[color]\nforecolor=whiteish\n") << "color/forecolor"
                            << QVariant(QColor("#ffffff"));
    // "four" is not a number, so tabColm takes its default, 4.
    QTest::newRow("number") << QByteArray("[General]\ntabcolm=four\n") << "tabcolm" << QVariant(4);
    QTest::newRow("flag") << QByteArray("[General]\ntab=maybe\n") << "tab" << QVariant(true);
    QTest::newRow("font size") << QByteArray("[font]\ntext_pointSize=big\n") << "font/text_pointSize"
                               << QVariant(14);
    // "100,100" is not the @Point form, so pos falls back to its default, which happens to be the
    // same point.
    QTest::newRow("position") << QByteArray("[General]\npos=100,100\n") << "pos" << QVariant(QPoint(100, 100));
    // An unknown site format name gives the default format, "postpark".
    QTest::newRow("misspelled site format") << QByteArray("[site]\nformat=yaml_draft\n") << "site/format"
                                            << QVariant(QStringLiteral("postpark"));
}

// An unparsable value used to become black, 0 or false, and was saved so.
void TestSettingsByHand::valueNotUnderstoodTakesItsDefaultAndStays()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(QVariant, taken);
    // A valid palette value after the bad one must still be read, so one bad value does not stop
    // loading.
    writeSettings(file + "[palette]\nWindow=#123456\n");
    AppConfig &config = AppConfig::instance();

    config.load(dir());

    // Maps each row's key to the field it fills, so one row shape covers colours, numbers, flags,
    // fonts, points and formats.
    const QHash<QString, QVariant> values{{"color/forecolor", config.foreColor},
                                          {"tabcolm", config.tabColm},
                                          {"tab", config.showTab},
                                          {"font/text_pointSize", config.textFont.pointSize()},
                                          {"pos", config.pos},
                                          {"site/format", config.siteFormat.name()}};
    QCOMPARE(values.value(key), taken);
    // Only the bad key is listed, not the palette key.
    QCOMPARE(config.keysNotUnderstood, QStringList{key});
    QCOMPARE(config.paletteWindow, QColor("#123456"));

    QVERIFY(config.save(dir()));
    // mid drops the section header. The bad key's line must survive saving byte for byte.
    QVERIFY2(fileBytes().contains(file.mid(file.indexOf('\n') + 1)), fileBytes().constData());
}

void TestSettingsByHand::valueNotUnderstoodGoesOnceChanged()
{
    writeSettings("[color]\nforecolor=whiteish\n");
    AppConfig &config = AppConfig::instance();
    config.load(dir());

    // Changing the field ends the keeping of the bad text. The colour is saved as "#ff0000".
    config.foreColor = QColor(255, 0, 0);
    config.save(dir());

    QCOMPARE(storedValue("color/forecolor").toString(), QString("#ff0000"));
    config.load(dir());
    // After a reload nothing is left that cannot be read.
    QVERIFY(config.keysNotUnderstood.isEmpty());
}

namespace {

/// The text and list fields a user writes by hand, by key.
QStringList handWrittenField(const AppConfig &config, const QString &key)
{
    // Member pointers, so a key can name the field it fills.
    const QHash<QString, QString AppConfig::*> texts{
        {"editor/editor", &AppConfig::editor}, {"editor/editor_para", &AppConfig::editorPara}, {"path", &AppConfig::path}};
    const QHash<QString, QStringList AppConfig::*> lists{
        {"excusiondir", &AppConfig::excusionDir}, {"excusionfile", &AppConfig::excusionFile},
        {"pathhistory", &AppConfig::pathHistory}, {"maskhistory", &AppConfig::maskHistory}};
    // A text field is wrapped as a one-item list, so text and list fields compare the same way.
    return texts.contains(key) ? QStringList{config.*texts.value(key)} : config.*lists.value(key);
}

void setHandWrittenField(AppConfig &config, const QString &key, const QStringList &value)
{
    // "path" sets the text field. Every other key sets excusionDir, the only list key the rows of
    // changedTextReadsBackTheSame use.
    if (key == "path")
        config.path = value.value(0);
    else
        config.excusionDir = value;
}

} // namespace

void TestSettingsByHand::handWrittenTextReadAsWrittenAndKept_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("value");

    QTest::newRow("quotes group the editor's arguments")
        << QByteArray("editor_para=\"%f\" +%l") << "editor/editor_para" << QStringList{"\"%f\" +%l"};
    QTest::newRow("comma in the editor's arguments")
        << QByteArray("editor_para=--pos %l,%c %f") << "editor/editor_para" << QStringList{"--pos %l,%c %f"};
    QTest::newRow("backslashes and blanks in the editor's path")
        << QByteArray("editor = C:\\Program Files\\Quill Pad\\quill.exe ") << "editor/editor"
        << QStringList{"C:\\Program Files\\Quill Pad\\quill.exe"};
    QTest::newRow("the editor's path in quotes")
        << QByteArray("editor=\"/opt/my editor/ed\"") << "editor/editor" << QStringList{"/opt/my editor/ed"};
    QTest::newRow("Japanese path with a comma")
        << QByteArray("path=/home/作者/サイト, 記事/*.md") << "path" << QStringList{"/home/作者/サイト, 記事/*.md"};
    QTest::newRow("Windows path") << QByteArray("path=C:\\site\\new\\*.md") << "path"
                                  << QStringList{"C:\\site\\new\\*.md"};
    QTest::newRow("excluded folders") << QByteArray("excusiondir=bak, .git, 下書き") << "excusiondir"
                                      << QStringList{"bak", ".git", "下書き"};
    QTest::newRow("excluded files, one holding a comma")
        << QByteArray("excusionfile=\"a,b.md\", c\\d.md, x\"y\".md") << "excusionfile"
        << QStringList{"a,b.md", "c\\d.md", "x\"y\".md"};
    QTest::newRow("one excluded folder") << QByteArray("excusiondir=old posts") << "excusiondir"
                                         << QStringList{"old posts"};
    QTest::newRow("path history") << QByteArray("pathhistory=/a, \"/b, c\", /日本語") << "pathhistory"
                                  << QStringList{"/a", "/b, c", "/日本語"};
}

// The toolkit's INI reader took quotes away and split at commas, and the
// program wrote the result back: "%f" +%l became %f+%l.
void TestSettingsByHand::handWrittenTextReadAsWrittenAndKept()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, key);
    QFETCH(QStringList, value);
    // A key with "/" names its section: "editor/editor" gives "[editor]\n". Any other key goes
    // under General.
    const QByteArray section = key.contains('/') ? "[" + key.section('/', 0, 0).toUtf8() + "]\n" : "[General]\n";
    writeSettings("; written by hand\n" + section + line + "\n");
    AppConfig &config = AppConfig::instance();

    config.load(dir());
    QCOMPARE(handWrittenField(config, key), value);

    // Assigning the field its own value must still leave the hand-written line as it was.
    config.path = config.path; // unchanged
    QVERIFY(config.save(dir()));
    // The comment above the first section survives, and the mark goes in front of it.
    QVERIFY(fileBytes().startsWith("\xEF\xBB\xBF; written by hand\n"));
    // The hand-written line comes back exactly, quotes, commas and backslashes included.
    QVERIFY2(fileBytes().contains(section + line + "\n"), fileBytes().constData());
    config.load(dir());
    QCOMPARE(handWrittenField(config, key), value);
}

void TestSettingsByHand::changedTextReadsBackTheSame_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("value");

    // Path texts that would be damaged if written plainly: quotes, a comma, a trailing backslash,
    // blanks at the ends, a line break, a tab, the empty text and a leading @.
    for (const char *text : {"\"%f\" +%l", "/サイト, 記事/*.md", "C:\\dir\\", " /leading", "/trailing ",
                             "\"quoted\"", "/記事\r\n/line", "tab\there", "", "@/lists/site.ini"})
        QTest::newRow(qPrintable("path " + QString::fromUtf8(text))) << "path" << QStringList{QString::fromUtf8(text)};
    QTest::newRow("list with awkward items")
        << "excusiondir" << QStringList{"", " a", "b,c", "\"q\"", "d\\", "@Invalid()", "日本"};
    QTest::newRow("empty list") << "excusiondir" << QStringList{};
    // It must come back as one empty item, not as the empty list of the row above.
    QTest::newRow("list of one empty item") << "excusiondir" << QStringList{""};
}

void TestSettingsByHand::changedTextReadsBackTheSame()
{
    QFETCH(QString, key);
    QFETCH(QStringList, value);
    // The file already holds both keys, so saving replaces existing lines and does not add new
    // ones.
    writeSettings("[General]\npath=/old\nexcusiondir=bak\n");
    AppConfig &config = AppConfig::instance();
    config.load(dir());

    setHandWrittenField(config, key, value);
    QVERIFY(config.save(dir()));
    config.load(dir());

    QCOMPARE(handWrittenField(config, key), value);
}

void TestSettingsByHand::filesOfEarlierVersionsKeepTheirMeaning_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("pathHistory");
    QTest::addColumn<QStringList>("excusionDir");
    QTest::addColumn<QStringList>("keyHistory");
    QTest::addColumn<QString>("editorPara");
    QTest::addColumn<QColor>("foreColor");
    QTest::addColumn<QStringList>("langNames");

    QTest::newRow("written by the toolkit")
        << "written-by-the-toolkit.ini" << QStringList{"/home/作者/ブログ/", "/srv/a, b/", "tab\there"}
        << QStringList{"bak", ".git"} << QStringList{"@at"} << "\"%f\" -j%l" << QColor("#aabbcc")
        << QStringList{"c++", "日本語"};
    QTest::newRow("written by hand")
        << "written-by-hand.ini" << QStringList{"/home/作者/ブログ/", "/srv/a, b/", "C:\\site\\new"}
        << QStringList{"bak", "a,b", "c\\d"} << QStringList{"@at"} << "\"%f\" +%l" << QColor("yellow")
        << QStringList{"日本語", "c++"};
}

// A file the toolkit wrote was read as if by hand: the editor got its path
// between backslashes, and no language of the list was found.
void TestSettingsByHand::filesOfEarlierVersionsKeepTheirMeaning()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, pathHistory);
    QFETCH(QStringList, excusionDir);
    QFETCH(QStringList, keyHistory);
    QFETCH(QString, editorPara);
    QFETCH(QColor, foreColor);
    QFETCH(QStringList, langNames);
    // CONFIG_FIXTURE_DIR comes from the build, and the two fixture files are copied into the test
    // folder.
    QFile source(QStringLiteral(CONFIG_FIXTURE_DIR "/") + fixture);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    writeSettings(bytes);
    AppConfig &config = AppConfig::instance();

    config.load(dir());
    QVERIFY(config.keysNotUnderstood.isEmpty());
    // Both fixtures must give the same path, comma and non-ASCII characters included.
    QCOMPARE(config.path, QString("/home/作者/ブログ, 下書き/"));
    QCOMPARE(config.pathHistory, pathHistory);
    QCOMPARE(config.maskHistory, QStringList());
    QCOMPARE(config.keyHistory, keyHistory);
    QCOMPARE(config.excusionDir, excusionDir);
    QCOMPARE(config.tabColm, 8);
    QCOMPARE(config.editor, QString("C:\\Program Files\\Quill Pad\\quill.exe"));
    QCOMPARE(config.editorPara, editorPara);
    QCOMPARE(config.textFont.family(), QString("IPAゴシック"));
    QCOMPARE(config.foreColor, foreColor);
    QCOMPARE(config.langNames, langNames);
    // Suffixes are found by the name's position, because the two fixtures list the languages in
    // different orders.
    QCOMPARE(config.langSuffixes.at(langNames.indexOf("c++")), QString("c/cc/cpp"));
    QCOMPARE(config.langSuffixes.at(langNames.indexOf("日本語")), QString("txt"));

    // Saved unchanged, every line stays (the colours apart, always #rrggbb).
    QVERIFY(config.save(dir()));
    // Splitting at "\n" leaves an empty last piece, which any file contains, so that piece always
    // passes.
    for (const QByteArray &line : bytes.split('\n')) {
        if (!line.contains("color"))
            QVERIFY2(fileBytes().contains(line), line.constData());
    }
}

// Names the toolkit percent-encodes: files of the list were never found.
void TestSettingsByHand::languageNamesWrittenByTheToolkit()
{
    {
        // The file is complete when this QSettings is destroyed at the end of the block.
        QSettings toolkit(settingsPath(), QSettings::IniFormat);
        toolkit.setIniCodec("UTF-8");
        toolkit.beginGroup("langlist");
        toolkit.setValue("c++", "c/cc/cpp");
        toolkit.setValue("日本語", "txt");
        // A name with a blank, which the toolkit percent-encodes, and a value holding a comma.
        toolkit.setValue("my notes", "notes,memo");
    }
    AppConfig &config = AppConfig::instance();
    config.load(dir());

    // All three names are found, whatever their order.
    QCOMPARE(config.langNames.size(), 3);
    const QHash<QString, QString> suffixes{{"c++", "c/cc/cpp"}, {"日本語", "txt"}, {"my notes", "notes,memo"}};
    for (int i = 0; i < config.langNames.size(); ++i)
        QCOMPARE(config.langSuffixes.at(i), suffixes.value(config.langNames.at(i), "not a name written"));
}

QTEST_GUILESS_MAIN(TestSettingsByHand)
#include "tst_settingsbyhand.moc"
