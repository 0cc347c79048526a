/*
 * Tests AppConfig's loading and saving of postpark.ini, each test in a new temporary folder made
 * by init. AppConfig is one shared instance, so each test loads first to replace what the last
 * test left in it. Most tests then save and check the result, either through the raw bytes and
 * QSettings values or through a second load. The tests cover defaults, how stored values are
 * corrected or interpreted on load, and which keys save writes versus leaves as read. They also
 * cover the file's encoding, the daily backup, the keyword history file and a save that runs out
 * of room.
 */
#include "AppConfig.h"
#include "FileSizeLimit.h"
#include "KeywordHistory.h"
#include "SettingsFileTest.h"
#include "WindowSize.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Loading and saving "postpark.ini" through the one settings record.
class TestAppConfig : public SettingsFileTest
{
    Q_OBJECT

private slots:
    // Each test starts with a new folder, so postpark.ini is absent unless the test writes it.
    void init();

    void defaultsWithoutFile();
    void windowSizeCorrection_data();
    void windowSizeCorrection();
    void storedSizeIsCorrectedOnLoad();
    void checkBoxKeyDecidesSubdir_data();
    void checkBoxKeyDecidesSubdir();
    void newfileBomIsReadAsNumber_data();
    void newfileBomIsReadAsNumber();
    void languageTableOfOwnGroupOrShipped_data();
    void languageTableOfOwnGroupOrShipped();
    void colourNamesAreWrittenBackAsHex();
    void keysReadButNotSavedSurviveSave();
    void saveRoundTripsEveryKind();
    void savedFileIsUtf8WithBomAndLf();
    void charactersBeyond16BitsSurviveSave_data();
    void charactersBeyond16BitsSurviveSave();
    void twoSavesOnOneDayMakeOneBackup();
    void keywordHistoryLivesBesideSettings();
    void saveOnFullDiskKeepsOldSettings();

};

void TestAppConfig::init()
{
    QVERIFY(makeFolder());
}

void TestAppConfig::defaultsWithoutFile()
{
    // The folder holds no postpark.ini, so every value checked below is what load sets by default.
    AppConfig &config = AppConfig::instance();
    config.load(dir());

    QCOMPARE(config.pos, QPoint(100, 100));
    QCOMPARE(config.size, QSize(800, 800));
    QCOMPARE(config.grepSize, QSize(800, 300));
    QCOMPARE(config.textSize, QSize(800, 300));
    // Backups go where the site format keeps them.
    QVERIFY(!config.backupPlace);
    // Each saved window or layout state defaults to one zero byte, not to an empty array.
    for (const QByteArray *state : {&config.geometry, &config.layoutData, &config.layoutToolbar,
                                    &config.layoutSplitter})
        QCOMPARE(*state, QByteArray(1, '\0'));
    QCOMPARE(config.tabColm, 4);
    QCOMPARE(config.bigSize, 1);
    QCOMPARE(config.codeChkSize, 4096);
    QCOMPARE(config.newfileCodeset, 1);
    QCOMPARE(config.newfileDetectSize, 2048);
    QCOMPARE(config.newfileLb, 2);
    QCOMPARE(config.newfileBom, false);
    QCOMPARE(config.searchHistoryMax, 100);
    QVERIFY(config.subdir && config.caseInsensitive && config.searchRegexp && config.chkPathmask);
    QVERIFY(config.cursorBack && config.showTab && config.showCr && config.showZenspc);
    QVERIFY(config.findCase && !config.findWord && !config.findRegexp);
    QVERIFY(config.path.isEmpty() && config.editor.isEmpty() && config.pathHistory.isEmpty());
    QCOMPARE(config.langNames, QStringList({"markdown", "cpp"}));

    // Fonts are compared by family, point size and weight, and colours exactly, so a change to any
    // shipped default shows up here.
    QCOMPARE(config.grepFont.family(), QString("IPAゴシック"));
    QCOMPARE(config.grepFont.pointSize(), 14);
    QCOMPARE(config.textFont.family(), QString("IPAゴシック"));
    QCOMPARE(config.inpFont.family(), QString("MS UI Gothic"));
    QCOMPARE(config.inpFont.pointSize(), 9);
    QCOMPARE(config.inpFont.weight(), int(QFont::Normal));

    QCOMPARE(config.backColor, QColor("#0a1b34"));
    QCOMPARE(config.foreColor, QColor("#ffffff"));
    QCOMPARE(config.ctrlColor, QColor("#7efff5"));
    QCOMPARE(config.fnameColor, QColor("#ffff00"));
    QCOMPARE(config.editLockBackColor, QColor("#142014"));
    QCOMPARE(config.paletteWindow, QColor("#353535"));
    QCOMPARE(config.paletteBase, QColor("#191919"));
    QCOMPARE(config.paletteHighlightedText, QColor("#000000"));

    QVERIFY(config.keywordHistory);
    QCOMPARE(config.keywordHistory->capacity(), 100);
    // The marks for tab, carriage return, end of file and full-width space are compared by code
    // point.
    QCOMPARE(config.tabMark, QChar(0xFFEB));
    QCOMPARE(config.crMark, QChar(0x2193));
    QCOMPARE(config.eofMark, QChar(0x2190));
    QCOMPARE(config.zenspcMark, QChar(0x25A1));
}

void TestAppConfig::windowSizeCorrection_data()
{
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QSize>("desktop");
    QTest::addColumn<QSize>("expected");

    // With a 1920x1080 desktop, each side is corrected on its own. A width of 600 or less or a
    // height of 400 or less becomes 800, and a side larger than the desktop's becomes 800 as well.
    const QSize desktop(1920, 1080);
    QTest::newRow("both too small") << QSize(500, 300) << desktop << QSize(800, 800);
    QTest::newRow("limits themselves are too small") << QSize(600, 400) << desktop << QSize(800, 800);
    QTest::newRow("just above the limits") << QSize(601, 401) << desktop << QSize(601, 401);
    QTest::newRow("wide, too low") << QSize(1200, 300) << desktop << QSize(1200, 800);
    QTest::newRow("wider than desktop") << QSize(2000, 700) << desktop << QSize(800, 700);
    QTest::newRow("higher than desktop") << QSize(1000, 1200) << desktop << QSize(1000, 800);
    QTest::newRow("exactly the desktop") << desktop << desktop << desktop;
    QTest::newRow("invalid stored size") << QSize(-1, -1) << desktop << QSize(800, 800);
    // With no valid desktop size, only the upper bound is dropped; the lower limits still apply.
    QTest::newRow("no desktop: large kept") << QSize(3000, 2000) << QSize() << QSize(3000, 2000);
    QTest::newRow("no desktop: small corrected") << QSize(500, 300) << QSize() << QSize(800, 800);
}

void TestAppConfig::windowSizeCorrection()
{
    QFETCH(QSize, stored);
    QFETCH(QSize, desktop);
    QFETCH(QSize, expected);
    QCOMPARE(correctedWindowSize(stored, desktop), expected);
}

void TestAppConfig::storedSizeIsCorrectedOnLoad()
{
    // 500x300 is under both lower limits, so load gives 800x800, as in the table above.
    writeSettings("[General]\nsize=@Size(500 300)\npos=@Point(-20 30)\n");
    AppConfig &config = AppConfig::instance();
    config.load(dir());
    QCOMPARE(config.size, QSize(800, 800));
    QCOMPARE(config.pos, QPoint(-20, 30)); // the position is taken as it is
}

void TestAppConfig::checkBoxKeyDecidesSubdir_data()
{
    QTest::addColumn<QByteArray>("general");
    QTest::addColumn<bool>("expected");

    // When chk_subdir is present it decides. When it is absent, subdir is not used either: the
    // default true holds even against subdir=false.
    QTest::newRow("subdir false, chk_subdir missing") << QByteArray("subdir=false\n") << true;
    QTest::newRow("subdir true, chk_subdir false")
        << QByteArray("subdir=true\nchk_subdir=false\n") << false;
    QTest::newRow("chk_subdir true") << QByteArray("subdir=false\nchk_subdir=true\n") << true;
}

void TestAppConfig::checkBoxKeyDecidesSubdir()
{
    QFETCH(QByteArray, general);
    QFETCH(bool, expected);

    writeSettings("[General]\n" + general);
    AppConfig &config = AppConfig::instance();
    config.load(dir());
    QCOMPARE(config.subdir, expected);

    // Save writes the resolved value under both keys, so the file agrees with itself after one
    // save.
    config.save(dir());
    QCOMPARE(storedValue("subdir").toBool(), expected);
    QCOMPARE(storedValue("chk_subdir").toBool(), expected);
}

void TestAppConfig::newfileBomIsReadAsNumber_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("expected");

    // The value is read as a number, so the word "true" gives 0 and thus false, while any nonzero
    // number gives true.
    QTest::newRow("true is not a number") << QByteArray("bom=true\n") << false;
    QTest::newRow("1") << QByteArray("bom=1\n") << true;
    QTest::newRow("other nonzero") << QByteArray("bom=2\n") << true;
    QTest::newRow("0") << QByteArray("bom=0\n") << false;
    QTest::newRow("missing") << QByteArray() << false;
}

void TestAppConfig::newfileBomIsReadAsNumber()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, expected);

    writeSettings("[newfile]\n" + line);
    AppConfig &config = AppConfig::instance();
    config.load(dir());
    QCOMPARE(config.newfileBom, expected);
}

void TestAppConfig::languageTableOfOwnGroupOrShipped_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("suffixes");
    QTest::addColumn<int>("keysInFile");

    const QStringList shippedNames{"markdown", "cpp"};
    const QStringList shippedSuffixes{"md/MD/markdown", "c/cc/cpp/cxx/h/hpp"};
    // The last column is the number of langlist keys after save: 0 where the shipped table was
    // used, 1 where the user had a group.
    QTest::newRow("no group: shipped") << QByteArray("[General]\ntabcolm=4\n") << shippedNames << shippedSuffixes << 0;
    QTest::newRow("empty group: shipped") << QByteArray("[langlist]\n") << shippedNames << shippedSuffixes << 0;
    QTest::newRow("own group replaces them")
        << QByteArray("[langlist]\nnotes=txt\n") << QStringList{"notes"} << QStringList{"txt"} << 1;
    // A group whose one key has an empty value still replaces the shipped table, with an empty
    // suffix entry.
    QTest::newRow("own group with an empty entry")
        << QByteArray("[langlist]\nnone=\n") << QStringList{"none"} << QStringList{""} << 1;
}

void TestAppConfig::languageTableOfOwnGroupOrShipped()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, names);
    QFETCH(QStringList, suffixes);
    QFETCH(int, keysInFile);
    writeSettings(file);

    AppConfig &config = AppConfig::instance();
    config.load(dir());
    QCOMPARE(config.langNames, names);
    QCOMPARE(config.langSuffixes, suffixes);

    // The shipped table is never written into the user's file.
    config.save(dir());
    QSettings saved(settingsPath(), QSettings::IniFormat);
    saved.beginGroup("langlist");
    QCOMPARE(saved.childKeys().size(), keysInFile);
}

void TestAppConfig::colourNamesAreWrittenBackAsHex()
{
    // fnamecolor is missing on purpose: saving must add it like every other colour.
    writeSettings("[color]\nbackcolor=yellow\nforecolor=#abc\nctrlcolor=#7EFFF5\n"
                  "[palette]\nWindow=darkgray\n");
    AppConfig &config = AppConfig::instance();
    config.load(dir());
    // Colour names and short hex are parsed as QColor parses them: "yellow" is 255,255,0 and
    // "#abc" is #aabbcc.
    QCOMPARE(config.backColor, QColor(255, 255, 0));
    QCOMPARE(config.foreColor, QColor(0xaa, 0xbb, 0xcc));

    config.save(dir());
    // Save writes every colour as lower-case six-digit hex, whatever form the file held.
    QCOMPARE(storedValue("color/backcolor").toString(), QString("#ffff00"));
    QCOMPARE(storedValue("color/forecolor").toString(), QString("#aabbcc"));
    QCOMPARE(storedValue("color/ctrlcolor").toString(), QString("#7efff5"));
    QCOMPARE(storedValue("color/fnamecolor").toString(), QString("#ffff00"));
    // QColor takes "darkgray" as #a9a9a9. Link was absent from the file, and save writes its
    // default.
    QCOMPARE(storedValue("palette/Window").toString(), QString("#a9a9a9"));
    QCOMPARE(storedValue("palette/Link").toString(), QString("#2a82da"));
}

void TestAppConfig::keysReadButNotSavedSurviveSave()
{
    // Each of these keys is loaded into the record. The changes made after the load show that save
    // writes the file's own values back rather than the fields.
    writeSettings("[General]\n"
                  "textsize=@Size(640 480)\n"
                  "cursorback=false\n"
                  "searchHistorymax=7\n"
                  "unknownkey=kept\n"
                  "[newfile]\ncodeset=4\ndetectsize=512\nlb=1\nbom=1\n"
                  "[langlist]\ncpp=\"cpp,h,hpp\"\nmarkdown=md\nnone=\n");
    AppConfig &config = AppConfig::instance();
    config.load(dir());
    QCOMPARE(config.textSize, QSize(640, 480));
    QCOMPARE(config.cursorBack, false);
    QCOMPARE(config.searchHistoryMax, 7);
    // searchHistorymax also sets the keyword history's capacity at load: 7 here, not the default
    // 100.
    QCOMPARE(config.keywordHistory->capacity(), 7);
    QCOMPARE(config.newfileCodeset, 4);
    QCOMPARE(config.newfileDetectSize, 512);
    QCOMPARE(config.newfileLb, 1);
    QCOMPARE(config.newfileBom, true);
    QCOMPARE(config.langNames.size(), 3);
    QCOMPARE(config.langSuffixes.size(), 3);
    const QStringList suffixes = {"cpp,h,hpp", "md", ""};
    const QStringList names = {"cpp", "markdown", "none"};
    // The langlist order is not assumed; each name is looked up and its suffix checked at the
    // matching index.
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(config.langSuffixes.at(config.langNames.indexOf(names.at(i))), suffixes.at(i));

    // All these fields change before the save. The file still holds the loaded values afterwards,
    // which shows save does not take them from the record.
    config.textSize = QSize(1, 1);
    config.cursorBack = true;
    config.searchHistoryMax = 50;
    config.newfileCodeset = 0;
    config.newfileBom = false;
    config.langNames.clear();
    config.langSuffixes.clear();
    config.save(dir());

    QCOMPARE(storedValue("textsize").toSize(), QSize(640, 480));
    QCOMPARE(storedValue("cursorback").toString(), QString("false"));
    QCOMPARE(storedValue("searchHistorymax").toInt(), 7);
    // A key the record does not know stays in the file.
    QCOMPARE(storedValue("unknownkey").toString(), QString("kept"));
    QCOMPARE(storedValue("newfile/codeset").toInt(), 4);
    QCOMPARE(storedValue("newfile/detectsize").toInt(), 512);
    QCOMPARE(storedValue("newfile/lb").toInt(), 1);
    QCOMPARE(storedValue("newfile/bom").toInt(), 1);
    QCOMPARE(storedValue("langlist/cpp").toString(), QString("cpp,h,hpp"));
    QCOMPARE(storedValue("langlist/markdown").toString(), QString("md"));
}

void TestAppConfig::saveRoundTripsEveryKind()
{
    AppConfig &config = AppConfig::instance();
    config.load(dir());
    // The values test the edges of INI storage: a negative point, bytes holding NUL, CR, LF, comma
    // and equals, a 300-byte array, and text with commas, quotes and non-ASCII characters.
    config.pos = QPoint(-5, 1200);
    config.size = QSize(1024, 700);
    config.grepSize = QSize(900, 310);
    config.geometry = QByteArray("\x01\x00\xff\r\n,=", 7);
    config.layoutToolbar = QByteArray(300, 'x');
    config.tabColm = 8;
    config.path = "/home/作者/サイト, 記事/*.md";
    config.editor = "/usr/bin/kate";
    config.editorPara = "-l %l -c %c \"%f\"";
    // The empty last entry checks that string lists keep empty items through the round trip.
    config.pathHistory = QStringList{"/a, b", "/日本語", ""};
    config.excusionDir = QStringList{"bak", ".git"};
    config.subdir = false;
    config.showCr = false;
    config.findWord = true;
    config.backupPlace = BackupPlace::DotFolder;
    config.textFont.setFamily("Noto Sans Mono");
    config.textFont.setPointSize(11);
    config.textFont.setWeight(QFont::Bold);
    config.grepFont.setWeight(QFont::DemiBold); // above the line between normal and bold
    config.tabColor = QColor(1, 2, 3);
    config.paletteHighlight = QColor(0x12, 0x34, 0x56, 0x78); // alpha is not kept
    config.save(dir());
    config.backupPlace.reset(); // only the file can bring it back

    config.load(dir());
    QCOMPARE(config.pos, QPoint(-5, 1200));
    QCOMPARE(config.size, QSize(1024, 700));
    QCOMPARE(config.grepSize, QSize(900, 310));
    QCOMPARE(config.geometry, QByteArray("\x01\x00\xff\r\n,=", 7));
    QCOMPARE(config.layoutToolbar, QByteArray(300, 'x'));
    // layoutData was never set, so it comes back as its one-zero-byte default.
    QCOMPARE(config.layoutData, QByteArray(1, '\0'));
    QCOMPARE(config.tabColm, 8);
    QCOMPARE(config.path, QString("/home/作者/サイト, 記事/*.md"));
    QCOMPARE(config.editor, QString("/usr/bin/kate"));
    QCOMPARE(config.editorPara, QString("-l %l -c %c \"%f\""));
    QCOMPARE(config.pathHistory, (QStringList{"/a, b", "/日本語", ""}));
    QCOMPARE(config.excusionDir, (QStringList{"bak", ".git"}));
    QCOMPARE(config.subdir, false);
    QCOMPARE(config.showCr, false);
    QCOMPARE(config.findWord, true);
    QVERIFY(config.backupPlace == BackupPlace::DotFolder);
    QCOMPARE(config.textFont.family(), QString("Noto Sans Mono"));
    QCOMPARE(config.textFont.pointSize(), 11);
    QCOMPARE(config.textFont.weight(), int(QFont::Bold));
    // The DemiBold set above comes back as Bold, and the untouched input font comes back Normal.
    QCOMPARE(config.grepFont.weight(), int(QFont::Bold));
    QCOMPARE(config.inpFont.weight(), int(QFont::Normal));
    QCOMPARE(config.tabColor, QColor(1, 2, 3));
    // The alpha of 0x78 is dropped, so the colour equals only its opaque form.
    QCOMPARE(config.paletteHighlight, QColor(0x12, 0x34, 0x56));
}

void TestAppConfig::savedFileIsUtf8WithBomAndLf()
{
    AppConfig &config = AppConfig::instance();
    config.load(dir());
    // The CR LF inside the value has to come back unchanged after two saves and a load.
    config.path = "/記事\r\n/line";
    config.save(dir());

    const QByteArray bytes = fileBytes();
    // The UTF-8 byte order mark opens the file, and only once.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(!bytes.mid(3).contains("\xEF\xBB\xBF"));
    // Non-ASCII text is stored as its raw UTF-8 bytes.
    QVERIFY(bytes.contains("/記事"));

    config.save(dir()); // a second save reads the file with its mark and keeps one
    QVERIFY(fileBytes().startsWith("\xEF\xBB\xBF"));
    QVERIFY(!fileBytes().mid(3).contains("\xEF\xBB\xBF"));
    config.load(dir());
    QCOMPARE(config.path, QString("/記事\r\n/line"));
}

void TestAppConfig::charactersBeyond16BitsSurviveSave_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("values");
    QTest::newRow("path") << "path" << QStringList{"/home/😀/site"};
    QTest::newRow("editor") << "editor/editor" << QStringList{"/opt/𠮷/ed"};
    QTest::newRow("editor arguments") << "editor/editor_para" << QStringList{"--title 𠮷 %f"};
    QTest::newRow("path history") << "pathhistory" << QStringList{"/𠮷野家/", "/home/😀/site", "/記事"};
    QTest::newRow("mask history") << "maskhistory" << QStringList{"*😀*.md"};
    QTest::newRow("excluded folders") << "excusiondir" << QStringList{"𠮷", "😀😀"};
    QTest::newRow("excluded files") << "excusionfile" << QStringList{"𠮷.md"};
}

// The toolkit's INI writer encodes each UTF-16 unit alone, which lost both
// halves of every character outside the 16-bit range.
void TestAppConfig::charactersBeyond16BitsSurviveSave()
{
    QFETCH(QString, key);
    QFETCH(QStringList, values);
    // Member pointers let one test body set and read any of these fields by the key it is saved
    // under.
    static const QHash<QString, QString AppConfig::*> textFields{
        {"path", &AppConfig::path}, {"editor/editor", &AppConfig::editor}, {"editor/editor_para", &AppConfig::editorPara}};
    static const QHash<QString, QStringList AppConfig::*> listFields{
        {"pathhistory", &AppConfig::pathHistory}, {"maskhistory", &AppConfig::maskHistory},
        {"excusiondir", &AppConfig::excusionDir}, {"excusionfile", &AppConfig::excusionFile}};
    AppConfig &config = AppConfig::instance();
    // Wraps a text field in a one-item list, so both kinds are compared against values the same
    // way.
    const auto stored = [&] {
        return textFields.contains(key) ? QStringList{config.*textFields.value(key)} : config.*listFields.value(key);
    };

    config.load(dir());
    if (textFields.contains(key))
        config.*textFields.value(key) = values.first();
    else
        config.*listFields.value(key) = values;
    config.save(dir());
    for (const QString &value : values)
        QVERIFY2(fileBytes().contains(value.toUtf8()), qPrintable(value)); // readable as UTF-8 text

    // Reading back checks that the stored bytes decode to the same characters, not just that they
    // are present.
    config.load(dir());
    QCOMPARE(stored(), values);
    config.save(dir()); // a value read from the file, as after a hand edit
    config.load(dir());
    QCOMPARE(stored(), values);
}

void TestAppConfig::twoSavesOnOneDayMakeOneBackup()
{
    // The file is dated yesterday, so the first save backs it up; the second save on the same day
    // has to add no second backup.
    writeSettings("[General]\ntabcolm=2\n");
    {
        QFile file(settingsPath());
        QVERIFY(file.open(QIODevice::ReadWrite));
        // setFileTime needs an open file. The inner scope closes the file again before load reads
        // it.
        QVERIFY(file.setFileTime(QDateTime(QDate::currentDate().addDays(-1), QTime(12, 0)),
                                 QFileDevice::FileModificationTime));
    }
    AppConfig &config = AppConfig::instance();
    config.load(dir());
    config.tabColm = 3;
    config.save(dir());
    config.tabColm = 5;
    config.save(dir());

    QVERIFY(QFile::exists(settingsPath() + ".bak1"));
    QVERIFY(!QFile::exists(settingsPath() + ".bak2"));
    QSettings backup(settingsPath() + ".bak1", QSettings::IniFormat);
    // The one backup holds the file from before both saves, tabcolm=2, not the 3 of the first
    // save.
    QCOMPARE(backup.value("tabcolm").toInt(), 2);
    QCOMPARE(storedValue("tabcolm").toInt(), 5);
}

void TestAppConfig::keywordHistoryLivesBesideSettings()
{
    // keywordhistory.ini sits beside postpark.ini, and load and save read and write it with the
    // settings.
    const QString historyPath = m_dir->filePath("keywordhistory.ini");
    {
        QSettings history(historyPath, QSettings::IniFormat);
        // The stored text "100draft" yields the keyword "draft", as the check below expects.
        history.setValue("keyword/001", "100draft");
    }
    AppConfig &config = AppConfig::instance();
    config.load(dir());
    QCOMPARE(config.keywordHistory->entries().size(), 1);
    QCOMPARE(config.keywordHistory->entries().first().keyword, QString("draft"));

    // With the history file deleted, save writes it again from the loaded entries, in the same
    // stored form.
    QVERIFY(QFile::remove(historyPath));
    QVERIFY(config.save(dir()));
    QSettings history(historyPath, QSettings::IniFormat);
    QCOMPARE(history.value("keyword/001").toString(), QString("100draft"));
}

void TestAppConfig::saveOnFullDiskKeepsOldSettings()
{
#ifdef Q_OS_UNIX
    // Room for the staged copy of the old file, not for the whole new one: the
    // toolkit's writer then loses its end without reporting it.
    const QByteArray old = "[General]\ntabcolm=2\nhandmade=kept\n";
    writeSettings(old);
    AppConfig &config = AppConfig::instance();
    config.load(dir());
    config.tabColm = 3;
    {
        // The limit lasts only for this scope, and the save inside it has to report failure.
        const FileSizeLimit limit(600);
        QVERIFY(limit.isActive());
        QVERIFY(!config.save(dir()));
    }
    // The failed save leaves the old bytes as they were and no staged or backup file beside them.
    QCOMPARE(fileBytes(), old);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"postpark.ini"});

    config.save(dir()); // with room again the save goes through
    // The later save keeps the key the record does not know, just as before the failure.
    QCOMPARE(storedValue("tabcolm").toInt(), 3);
    QCOMPARE(storedValue("handmade").toString(), QString("kept"));
#else
    QSKIP("needs a file-size limit");
#endif
}

QTEST_GUILESS_MAIN(TestAppConfig)
#include "tst_appconfig.moc"
