/*
 * Tests for reading language definition files and for LanguageConfig's suffix lookup and record
 * cache. parse feeds text straight to parseLanguageDefinition and reads one field back through
 * field(). The other tests write .lst files into a temporary folder and build a LanguageConfig
 * over one or more folders; earlier folders take precedence. They also set file times to check
 * when a cached record is read again. init runs before every test with a fresh folder and fixed
 * name and suffix lists in AppConfig. The last tests reach the settings folder through the
 * environment and load the shipped definitions with no settings file.
 */
#include "AppConfig.h"
#include "LanguageConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

/// One field of a record as a list, so that string and list fields compare alike.
QStringList field(const LanguageOption &option, const QString &name)
{
    if (name == QLatin1String("suffix"))
        return {option.suffix};
    // 'regexp5' reads index 4: mid(6) drops the word 'regexp', and the keys count from one.
    if (name.startsWith(QLatin1String("regexp")))
        return {option.regexp.at(name.mid(6).toInt() - 1)};
    if (name == QLatin1String("splitext"))
        return {option.splitext};
    if (name == QLatin1String("singleLine"))
        return {option.singleLine};
    if (name == QLatin1String("multiLineStart"))
        return {option.multiLineStart};
    if (name == QLatin1String("multiLineEnd"))
        return {option.multiLineEnd};
    if (name == QLatin1String("reserve"))
        return option.reserve;
    if (name == QLatin1String("keywords"))
        return option.keywords;
    if (name == QLatin1String("wordReserve"))
        return option.wordReserve;
    if (name == QLatin1String("wordKeywords"))
        return option.wordKeywords;
    // An unknown field name returns a list no row expects, so a misspelt name in the data fails
    // the comparison instead of passing.
    return {QStringLiteral("no such field")};
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // True only when the file opened, was truncated and took every byte.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

bool setModified(const QString &path, const QDateTime &time)
{
    QFile file(path);
    // ReadWrite opens without truncating the content, and setFileTime needs an open file; false
    // when either step fails.
    return file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime);
}

// The first line starts with "//", which the parser skips; the tests read back the suffix md, the
// "<!--" start and, through the shipped check, a reserve entry.
const QByteArray fullDefinition = "// a sample\n"
                                  "[langoption]\n"
                                  "suffix=md\n"
                                  "splitext=\n"
                                  "[comment]\n"
                                  "singleLine=//\n"
                                  "multiLineStart=<!--\n"
                                  "multiLineEnd=-->\n"
                                  "[reserve]\n"
                                  "^---$\n";

} // namespace

class LanguageConfigTest : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void parse_data();
    void parse();

    void languageForSuffix_data();
    void languageForSuffix();

    void missingLanguageOrFileGivesNoRecord();
    void suffixesOfOneLanguageShareOneRecord();
    void fileReadAgainOnlyWhenNewer_data();
    void fileReadAgainOnlyWhenNewer();
    void unreadableFileGivesEmptyRecord();
    void usersOwnDefinitionWins_data();
    void usersOwnDefinitionWins();
    void ownDefinitionPutInPlaceLaterIsTaken();
    void programLooksInTheUsersSettingsFolder();
    void firstRunFindsShippedDefinitions_data();
    void firstRunFindsShippedDefinitions();

private:
    std::unique_ptr<QTemporaryDir> m_tempDir;
    QDir m_dir;
};

// Runs before each test function; the new temporary folder replaces the last one. Names and suffix
// entries pair by position, and each entry is split on '/'. So md appears under both markdown and
// text, and "txt//md" also holds an empty piece.
void LanguageConfigTest::init()
{
    m_tempDir = std::make_unique<QTemporaryDir>();
    m_dir = QDir(m_tempDir->path());
    AppConfig &config = AppConfig::instance();
    config.langNames = QStringList{QStringLiteral("markdown"), QStringLiteral("text"), QStringLiteral("other")};
    config.langSuffixes = QStringList{QStringLiteral("md/markdown"), QStringLiteral("txt//md"), QStringLiteral("TXT")};
}

void LanguageConfigTest::parse_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("line feeds") << "[langoption]\nsuffix=md\nsplitext=x\n" << "suffix" << QStringList{"md"};
    QTest::newRow("short file with CR LF keeps no carriage return")
        << "[langoption]\r\nsuffix=md\r\nsplitext=x\r\n" << "suffix" << QStringList{"md"};
    QTest::newRow("long file with CR LF")
        << "// a\r\n// b\r\n[comment]\r\nsingleLine=#\r\nmultiLineStart=a\r\nmultiLineEnd=b\r\n"
        << "singleLine" << QStringList{"#"};
    // In regexp keys every '*' gains a backslash, so "*.md" becomes "\*.md" and "a**b" becomes
    // "a\*\*b".
    QTest::newRow("stars escaped in regexp keys")
        << "[langoption]\nregexp1=*.md\nregexp5=a**b\nsplitext=\n" << "regexp1" << QStringList{"\\*.md"};
    QTest::newRow("last regexp key") << "[langoption]\nregexp5=a**b\n" << "regexp5" << QStringList{"a\\*\\*b"};
    QTest::newRow("regexp without star unchanged") << "[langoption]\nregexp2=[a-z]+\n" << "regexp2" << QStringList{"[a-z]+"};
    QTest::newRow("values verbatim") << "[langoption]\nsuffix= md \n" << "suffix" << QStringList{" md "};
    // A splitext line ends the langoption section, so the suffix after it is not read.
    QTest::newRow("splitext closes the section")
        << "[langoption]\nsplitext=.\nsuffix=md\n" << "suffix" << QStringList{""};
    QTest::newRow("later key wins") << "[langoption]\nsuffix=a\nsuffix=b\n" << "suffix" << QStringList{"b"};
    QTest::newRow("key outside its section ignored") << "suffix=md\n" << "suffix" << QStringList{""};
    QTest::newRow("keys are case-sensitive") << "[langoption]\nSuffix=md\n" << "suffix" << QStringList{""};
    QTest::newRow("langoption anywhere in a line")
        << "x [langoption] y\nsuffix=md\n" << "suffix" << QStringList{"md"};
    QTest::newRow("comment section keys")
        << "[comment]\nsingleLine=//\nmultiLineStart=/\\*\nmultiLineEnd=\\*/\n" << "multiLineEnd" << QStringList{"\\*/"};
    QTest::newRow("multiLineEnd closes the section")
        << "[comment]\nmultiLineEnd=b\nsingleLine=//\n" << "singleLine" << QStringList{""};
    QTest::newRow("comment lines ignored")
        << "[comment]\n//singleLine=#\nsingleLine=;\n" << "singleLine" << QStringList{";"};
    // Word lines are kept as written, surrounding blanks included, while wholly blank lines and
    // '//' lines are dropped, and repeats stay.
    QTest::newRow("word list keeps blanks, order and duplicates")
        << "[reserve]\n  foo  \n   \n\nbar\n//baz\nfoo\n" << "reserve" << QStringList{"  foo  ", "bar", "foo"};
    QTest::newRow("word list header switches the list")
        << "[WordReserve]\nint\n[WordKeywords]\nstd\n[keywords]\nQ\\w+\n" << "wordKeywords" << QStringList{"std"};
    // A [comment] header does not end an open word list: its key lines land in the list as words,
    // yet the next row shows the key is still read.
    QTest::newRow("word list before the comment section takes its lines")
        << "[reserve]\nfoo\n[comment]\nsingleLine=//\nmultiLineEnd=b\n" << "reserve"
        << QStringList{"foo", "singleLine=//", "multiLineEnd=b"};
    QTest::newRow("word list before the comment section, key still read")
        << "[reserve]\nfoo\n[comment]\nsingleLine=//\n" << "singleLine" << QStringList{"//"};
    QTest::newRow("no list before a header") << "foo\n[keywords]\nbar\n" << "keywords" << QStringList{"bar"};
}

void LanguageConfigTest::parse()
{
    QFETCH(QString, content);
    QFETCH(QString, fieldName);
    QFETCH(QStringList, expected);

    // Parses straight from the string, with no file, folder or cache involved.
    QCOMPARE(field(parseLanguageDefinition(content), fieldName), expected);
}

void LanguageConfigTest::languageForSuffix_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("expected");

    QTest::newRow("first of its entry") << "md" << "markdown";
    QTest::newRow("second of its entry") << "markdown" << "markdown";
    QTest::newRow("first matching entry wins") << "txt" << "text";
    QTest::newRow("other letter case matches nothing") << "MD" << "";
    QTest::newRow("unknown") << "cpp" << "";
    // The empty piece between the slashes of "txt//md" makes an empty suffix resolve to text.
    QTest::newRow("empty piece") << "" << "text";
}

void LanguageConfigTest::languageForSuffix()
{
    QFETCH(QString, suffix);
    QFETCH(QString, expected);

    // The folder is empty, so only the configured lists decide the answer.
    QCOMPARE(LanguageConfig(QStringList{m_dir.path()}).languageForSuffix(suffix), expected);
}

void LanguageConfigTest::missingLanguageOrFileGivesNoRecord()
{
    LanguageConfig cache(QStringList{m_dir.path()});
    // cpp is in no suffix list, txt maps to text but no text.lst exists here, and an empty suffix
    // and name find nothing.
    QVERIFY(!cache.getLanguage(QStringLiteral("cpp"), QString()));
    QVERIFY(!cache.getLanguage(QStringLiteral("txt"), QString()));
    QVERIFY(!cache.getLanguage(QString(), QString()));
}

void LanguageConfigTest::suffixesOfOneLanguageShareOneRecord()
{
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("markdown.lst")), fullDefinition));
    LanguageConfig cache(QStringList{m_dir.path()});

    const LanguageOption *bySuffix = cache.getLanguage(QStringLiteral("md"), QString());
    QVERIFY(bySuffix);
    QCOMPARE(bySuffix->multiLineStart, QStringLiteral("<!--"));
    // Both suffixes of markdown and its name return the same pointer, so the cache keeps one
    // record per language.
    QCOMPARE(cache.getLanguage(QStringLiteral("markdown"), QString()), bySuffix);
    QCOMPARE(cache.getLanguage(QString(), QStringLiteral("markdown")), bySuffix);
}

void LanguageConfigTest::fileReadAgainOnlyWhenNewer_data()
{
    QTest::addColumn<int>("secondsLater");
    QTest::addColumn<QString>("expected");

    QTest::newRow("same time: cached record stays") << 0 << "<!--";
    QTest::newRow("newer file read again") << 1 << "changed";
}

void LanguageConfigTest::fileReadAgainOnlyWhenNewer()
{
    QFETCH(int, secondsLater);
    QFETCH(QString, expected);

    const QString path = m_dir.filePath(QStringLiteral("markdown.lst"));
    // A minute in the past, so one second later is still not in the future.
    const QDateTime time = QDateTime::currentDateTime().addSecs(-60);
    QVERIFY(writeFile(path, fullDefinition));
    QVERIFY(setModified(path, time));
    LanguageConfig cache(QStringList{m_dir.path()});
    QVERIFY(cache.getLanguage(QStringLiteral("md"), QString()));

    QVERIFY(writeFile(path, "[comment]\nmultiLineStart=changed\n"));
    // Equal times keep the cached record; a later time makes getLanguage read the file again and
    // store the new time in lastModified.
    QVERIFY(setModified(path, time.addSecs(secondsLater)));

    const LanguageOption *record = cache.getLanguage(QStringLiteral("md"), QString());
    QVERIFY(record);
    QCOMPARE(record->multiLineStart, expected);
    QCOMPARE(record->lastModified, expected == QLatin1String("changed") ? time.addSecs(1) : time);
}

void LanguageConfigTest::unreadableFileGivesEmptyRecord()
{
    // A folder by the file's name exists but cannot be read as a file, also by root.
    QVERIFY(m_dir.mkpath(QStringLiteral("text.lst")));
    LanguageConfig cache(QStringList{m_dir.path()});

    const LanguageOption *record = cache.getLanguage(QStringLiteral("txt"), QString());
    QVERIFY(record);
    // A record still comes back, with no suffix and no reserve words, but with a valid
    // lastModified time.
    QVERIFY(record->suffix.isEmpty());
    QVERIFY(record->reserve.isEmpty());
    QVERIFY(record->lastModified.isValid());
}

void LanguageConfigTest::usersOwnDefinitionWins_data()
{
    QTest::addColumn<QByteArray>("own");
    QTest::addColumn<QByteArray>("shipped");
    QTest::addColumn<QString>("expected");

    const QByteArray own = "[comment]\nmultiLineStart=own\n";
    const QByteArray shipped = "[comment]\nmultiLineStart=shipped\n";
    QTest::newRow("shipped only") << QByteArray() << shipped << "shipped";
    QTest::newRow("both: the user's") << own << shipped << "own";
    QTest::newRow("the user's only") << own << QByteArray() << "own";
}

void LanguageConfigTest::usersOwnDefinitionWins()
{
    QFETCH(QByteArray, own);
    QFETCH(QByteArray, shipped);
    QFETCH(QString, expected);
    QVERIFY(m_dir.mkpath(QStringLiteral("user")) && m_dir.mkpath(QStringLiteral("program")));
    // A null byte array means no file is written in that folder.
    if (!own.isNull())
        QVERIFY(writeFile(m_dir.filePath(QStringLiteral("user/markdown.lst")), own));
    if (!shipped.isNull())
        QVERIFY(writeFile(m_dir.filePath(QStringLiteral("program/markdown.lst")), shipped));
    // The user folder is listed first, and its file is taken over the program's.
    LanguageConfig cache({m_dir.filePath(QStringLiteral("user")), m_dir.filePath(QStringLiteral("program"))});

    const LanguageOption *record = cache.getLanguage(QStringLiteral("md"), QString());

    QVERIFY(record);
    QCOMPARE(record->multiLineStart, expected);
}

void LanguageConfigTest::ownDefinitionPutInPlaceLaterIsTaken()
{
    QVERIFY(m_dir.mkpath(QStringLiteral("user")) && m_dir.mkpath(QStringLiteral("program")));
    const QString shipped = m_dir.filePath(QStringLiteral("program/markdown.lst"));
    QVERIFY(writeFile(shipped, "[comment]\nmultiLineStart=shipped\n"));
    LanguageConfig cache({m_dir.filePath(QStringLiteral("user")), m_dir.filePath(QStringLiteral("program"))});
    QVERIFY(cache.getLanguage(QStringLiteral("md"), QString()));

    // Copied in with its time kept, older than the shipped file.
    const QString own = m_dir.filePath(QStringLiteral("user/markdown.lst"));
    QVERIFY(writeFile(own, "[comment]\nmultiLineStart=own\n"));
    // The own file is a day older than the cached record's file, yet the next lookup returns it. A
    // file that appears in an earlier folder is taken whatever its time.
    QVERIFY(setModified(own, QFileInfo(shipped).lastModified().addDays(-1)));

    const LanguageOption *record = cache.getLanguage(QStringLiteral("md"), QString());
    QVERIFY(record);
    QCOMPARE(record->multiLineStart, QStringLiteral("own"));
}

// After a system-wide install the program's own folder is read-only; the user
// keeps definitions in the settings folder.
void LanguageConfigTest::programLooksInTheUsersSettingsFolder()
{
    // The application name and XDG_CONFIG_HOME decide where the settings folder lies, so
    // config/postpark/list inside the temporary folder is where the definition has to be found.
    QCoreApplication::setApplicationName(QStringLiteral("postpark"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
    QVERIFY(m_dir.mkpath(QStringLiteral("config/postpark/list")));
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("config/postpark/list/markdown.lst")),
                      "[comment]\nmultiLineStart=own\n"));

    // No other test in this file calls instance(), so the environment above is set before its
    // first call.
    const LanguageOption *record = LanguageConfig::instance()->getLanguage(QStringLiteral("md"), QString());

    QVERIFY(record);
    QCOMPARE(record->multiLineStart, QStringLiteral("own"));
}

// QTEST_GUILESS_MAIN runs the slots with only a core application object; the slots defined after
// it are declared in the class all the same.
QTEST_GUILESS_MAIN(LanguageConfigTest)

void LanguageConfigTest::firstRunFindsShippedDefinitions_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("language");

    QTest::newRow("md") << QStringLiteral("md") << QStringLiteral("markdown");
    // With init's lists "MD" finds nothing; after loading without a settings file it is expected
    // to find markdown.
    QTest::newRow("MD, which the search finds too") << QStringLiteral("MD") << QStringLiteral("markdown");
    QTest::newRow("markdown") << QStringLiteral("markdown") << QStringLiteral("markdown");
    QTest::newRow("hpp") << QStringLiteral("hpp") << QStringLiteral("cpp");
    QTest::newRow("txt has none") << QStringLiteral("txt") << QString();
}

void LanguageConfigTest::firstRunFindsShippedDefinitions()
{
    QFETCH(QString, suffix);
    QFETCH(QString, language);
    // No settings file at all, as on the first start.
    AppConfig::instance().load(m_dir.path() + QLatin1Char('/'));
    LanguageConfig cache(QStringList{QStringLiteral(SHIPPED_LIST_DIR)});

    QCOMPARE(cache.languageForSuffix(suffix), language);
    const LanguageOption *option = cache.getLanguage(suffix, QString());
    // A record is expected exactly when a language name is, and each shipped record found must
    // hold reserve words.
    QCOMPARE(option != nullptr, !language.isEmpty());
    if (option)
        QVERIFY(!option->reserve.isEmpty());
}

#include "tst_languageconfig.moc"
