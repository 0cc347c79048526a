/*
 * Runs the command line as a separate process on generated and hand-made sites, and checks its
 * exit status, standard output and standard error, often against what the window does to a twin
 * site. Each test builds its own folders in a temporary directory, mostly under m_dir, which lives
 * as long as the test object. runCli and startCli run the copy of the program made in
 * initTestCase, with the display variables taken out of its environment. Trees are compared by
 * content through the fixture helpers or, through stampsOf, by times and permission bits as well,
 * to prove that a command wrote nothing. init() clears the window's settings before every test, so
 * each window starts from the same configuration.
 */
#include "AppConfig.h"
#include "DraftFixture.h"
#include "GrepEditor.h"
#include "MainWindow.h"
#include "ResultText.h"
#include "SiteFixture.h"
#include "Version.h"
#include "WindowTestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

/// What one run of the command line did.
struct CliRun
{
    // Stays -1 when the process did not finish within the timeout or ended by a signal: runCli
    // then returns before it fills any field, so out and err stay empty as well.
    int exitCode = -1;
    QString out;
    QString err;
};

/// The command line as the tests run it: a copy in a folder of its own, so
/// that it reads no settings file but its own (none: the defaults, as the
/// window in the tests has).
QString g_cli;

/// How a run of postpark-cli meets file permissions: as the test's user, or
/// held to them as any user is (root runs it without the capabilities that
/// let it read and write every file).
enum class Permissions { AsUser, Held };

/// Starts postpark-cli with `arguments`, as from a terminal without a
/// desktop: no display, no platform for windows.
void startCli(QProcess &process, const QStringList &arguments, Permissions permissions = Permissions::AsUser,
              const QString &workingDirectory = QString())
{
    // An empty directory leaves the child in the test program's own working directory; only
    // exitStatusesAndMessages passes one, to resolve relative paths in a keep list.
    process.setWorkingDirectory(workingDirectory);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM is taken out as well, so a platform forced by the test's own environment
    // cannot reach the command.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    process.setProcessEnvironment(environment);
    // Only root is wrapped in setpriv: the two capabilities that bypass read and write permission
    // checks are dropped from its bounding set, so a file without read permission fails for it as
    // it would for any user. Any other user runs the program directly, since permissions already
    // hold for it.
    if (permissions == Permissions::Held && ::geteuid() == 0)
        process.start(QStringLiteral("setpriv"),
                      QStringList{QStringLiteral("--bounding-set=-dac_override,-dac_read_search"), g_cli} + arguments);
    else
        process.start(g_cli, arguments);
}

/// Runs postpark-cli with `arguments` and `input` on its standard input.
CliRun runCli(const QStringList &arguments, const QByteArray &input = QByteArray(),
              Permissions permissions = Permissions::AsUser, const QString &workingDirectory = QString())
{
    QProcess process;
    startCli(process, arguments, permissions, workingDirectory);
    // The whole input is written before the write channel closes, so the program reads all of it
    // and then end of file; an empty input gives end of file at once.
    process.write(input);
    process.closeWriteChannel();
    CliRun run;
    // Five minutes, in milliseconds. A run that takes longer, or is ended by a signal, comes back
    // with exitCode -1 and empty text, which fails any comparison of the status.
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    // Both streams are read only after the process has ended; QProcess keeps buffering them while
    // waitForFinished runs, so a long output is not lost.
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

/// The lines of `text`, without the empty one after its last line feed.
QStringList linesOf(const QString &text)
{
    // For "a\nb\n" the split gives "a", "b" and an empty string, and the last is dropped; "a\nb"
    // keeps both lines; empty text gives one empty string, which is dropped too, so no lines.
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

/// Every entry under `root` with what a change to it would change: bytes,
/// permission bits and the modification and change times of files and
/// folders alike.
QMap<QString, QByteArray> stampsOf(const QString &root)
{
    QMap<QString, QByteArray> stamps;
    // Subdirectories are followed; Hidden and System add dot files and entries such as links and
    // fifos, so anything a command might leave behind is stamped.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    stamps.insert(QStringLiteral("."), QByteArray());
    // The first pass stamps root itself, then each entry the iterator yields; when hasNext is
    // false the path becomes empty and the loop ends.
    for (QString path = root; !path.isEmpty(); path = it.hasNext() ? it.next() : QString()) {
        struct stat info;
        // lstat, not stat, so a link is stamped as the link and its target is neither followed nor
        // read; an entry that vanished or cannot be examined is left out of the map.
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            continue;
        // A stamp reads like "12.5 12.5 100644": modification time and change time to the
        // nanosecond, then the mode in octal, which holds the file type as well as the permission
        // bits. The change time also moves on a chmod, or on a write that sets the modification
        // time back.
        QByteArray stamp = QByteArray::number(qint64(info.st_mtim.tv_sec)) + '.'
                           + QByteArray::number(qint64(info.st_mtim.tv_nsec)) + ' '
                           + QByteArray::number(qint64(info.st_ctim.tv_sec)) + '.'
                           + QByteArray::number(qint64(info.st_ctim.tv_nsec)) + ' '
                           + QByteArray::number(info.st_mode, 8);
        // Only regular files add their bytes; a folder's stamp changes through its modification
        // time whenever an entry is added, removed or renamed in it.
        if (S_ISREG(info.st_mode))
            stamp += ' ' + fixture::contentOf(path);
        // Keys are relative to root, so two stamps of the same tree, taken before and after a
        // command, compare entry by entry with fixture::differences.
        stamps.insert(QDir(root).relativeFilePath(path), stamp);
    }
    return stamps;
}

/// The first drafted post with front matter in UTF-8 with line feeds, not in
/// `besides`, by its path relative to the site.
QString plainDraftedPost(const QList<ManifestEntry> &posts, const QStringList &besides)
{
    // Takes the first post in manifest order that meets every condition; a post that is plain
    // UTF-8 with line feeds lets a test append a line of text with plain bytes. An empty string
    // when none qualifies.
    for (const ManifestEntry &post : posts) {
        if (post.draftState == QLatin1String("drafted") && post.frontMatter && post.encoding == QLatin1String("UTF-8")
            && !post.bom && post.lineBreak == QLatin1String("LF") && !post.readOnly
            && !besides.contains(post.relativePath))
            return post.relativePath;
    }
    return QString();
}

/// The paths of the file lines of `lines`, in their order.
QStringList filePathsOf(const QStringList &lines)
{
    // A file line reads "::" and the path, as in "::/s/a.md"; hit lines start with spaces and a
    // line number, so they are skipped.
    QStringList paths;
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("::")))
            paths << line.mid(2);
    }
    return paths;
}

/// `paths` in the order of their UTF-8 bytes, as `LC_ALL=C sort` orders them.
QStringList inByteOrder(QStringList paths)
{
    // Comparing UTF-8 bytes rather than QString's UTF-16 units matters for characters beyond
    // U+FFFF: their surrogates sort below U+E000 in UTF-16, but their four-byte UTF-8 sequences
    // sort above every three-byte one, as a byte sort puts them.
    std::sort(paths.begin(), paths.end(), [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });
    return paths;
}

/// The item after the prefix of a search's message "Error ...:<path>".
QString pathOfReadError(const QString &message)
{
    // Everything after the first colon: for "Error File Open:/s/a.md" it gives "/s/a.md", and a
    // colon later in the path is kept. A message with no colon comes back whole, since indexOf
    // gives -1 and mid(0) is the whole text.
    return message.mid(message.indexOf(QLatin1Char(':')) + 1);
}

/// Two posts of the manifest that the park would rewrite, to keep.
QStringList twoPostsToKeep(const QList<ManifestEntry> &posts)
{
    // Walks the manifest in its order and keeps the first two drafted posts with front matter and
    // at least one hit line; a manifest with fewer gives fewer, which
    // parkEqualsTheWindowsParkByteForByte checks before using them.
    QStringList kept;
    for (const ManifestEntry &post : posts) {
        if (!post.hitLines.isEmpty() && post.frontMatter && post.draftState == QLatin1String("drafted")
            && kept.size() < 2)
            kept << post.relativePath;
    }
    return kept;
}

} // namespace

// postpark-cli run as a user runs it, on generated sites, beside the window.
class TestCli : public QObject
{
    Q_OBJECT

private slots:
    // initTestCase runs once before all tests; init runs before each test function and before each
    // of its data rows.
    void initTestCase();
    void init();

    void searchPrintsTheResultPaneOfTheWindow();
    void everyCommandPrintsTheSameOrderEachTime();
    void jsonLinesCarryTheHitsOfTheText();
    void jsonNamesEncodingsIconvReads_data();
    void jsonNamesEncodingsIconvReads();
    void parkEqualsTheWindowsParkByteForByte();
    void frontMatterFormatParksEveryPostAndNamesTheUnreadable();
    void formatChoiceInTheWindowEqualsFormatOption_data();
    void formatChoiceInTheWindowEqualsFormatOption();
    void dryRunTellsTheSameAndChangesNothing();
    void snapshotParksRestoreGiveTheTreeBackByteForByte();
    void formatSwitchBetweenSnapshotAndParkLosesNothing_data();
    void formatSwitchBetweenSnapshotAndParkLosesNothing();
    void olderSnapshotFileRestoresTheDraftLines();
    void exitStatusesAndMessages_data();
    void exitStatusesAndMessages();
    void postsAsTheGeneratorsReadThem_data();
    void postsAsTheGeneratorsReadThem();
    void failedStandardOutputIsAnError_data();
    void failedStandardOutputIsAnError();
    void quietSearchStopsAtItsFirstPost();
    void stopSignalEndsTheBatchBetweenPosts_data();
    void stopSignalEndsTheBatchBetweenPosts();
    void backupFolderFollowsOptionThenSettingThenFormat_data();
    void backupFolderFollowsOptionThenSettingThenFormat();
    void generatorSiteIsNamedOnStandardError_data();
    void generatorSiteIsNamedOnStandardError();
    void secondWriterIsRefusedNamingTheFirst_data();
    void secondWriterIsRefusedNamingTheFirst();
    void snapshotIntoFifoIsWrittenInPlace();
    void snapshotOntoDeviceNodeLeavesTheDevice();
    void postWithoutReadPermissionIsAnError();
    void manualPageRendersWithoutWarnings();
    void completionLoadsInBashWithEachCommandsOptions();
    void startsWithoutAnyGuiLibrary();
    void settingsNotUnderstoodStopTheCommand_data();
    void settingsNotUnderstoodStopTheCommand();
    void restoreKeepsTheUsersEditOfAPostNeverWritten();

private:
    // Generates a site under m_dir with the same generator arguments on every call; a failure
    // calls qFatal, which ends the whole test run rather than one test.
    QString newSite(const QString &name);

    // Holds the program's copy in bin/, every site made by newSite and several snapshot files; all
    // of it is removed when the test object is destroyed.
    QTemporaryDir m_dir;
};

void TestCli::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The copy sits alone in bin/ and reads its settings file beside itself, so the tests that
    // write bin/postpark.ini set its settings for one run and remove the file again.
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("bin"))));
    g_cli = m_dir.filePath(QStringLiteral("bin/postpark-cli"));
    // POSTPARK_CLI is the path of the built program, given at compile time; the copy is made once
    // for all tests.
    QVERIFY(QFile::copy(QStringLiteral(POSTPARK_CLI), g_cli));
}

void TestCli::init()
{
    // Settings a window saved beside the test program are removed, and the configuration is
    // reloaded from that folder, so each test's window starts from the same settings.
    QVERIFY(removeSettingsFiles(QCoreApplication::applicationDirPath()));
    AppConfig::instance().load(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
}

QString TestCli::newSite(const QString &name)
{
    const QString site = m_dir.filePath(name);
    QString why;
    if (!generateSite(site, {"--files", "300", "--seed", "11"}, why))
        qFatal("%s", qPrintable(why));
    return site;
}

void TestCli::searchPrintsTheResultPaneOfTheWindow()
{
    const QString site = newSite(QStringLiteral("search"));
    const auto window = shownWindow();
    // The window searches the site first; its result pane is the reference that the command's
    // output must match, hit for hit.
    QVERIFY(searchFolder(window.get(), site));
    const ResultPane pane = readResultPane(child<GrepEditor>(window.get(), "resultEdit"));
    QVERIFY(pane.wellFormed);
    const QString errorsHeading = QStringLiteral("---------- Read Error File ------------");
    // The lines after the heading, to the end of the tail, are the files the pane could not read,
    // one per line.
    const QStringList paneErrors = pane.tail.mid(pane.tail.indexOf(errorsHeading) + 1);
    // The generated site holds files that the search cannot read, so the pane must list some; with
    // none, the comparison of errors below would prove nothing.
    QVERIFY(!paneErrors.isEmpty());

    const CliRun run = runCli({QStringLiteral("search"), site});
    // Files passed over as binary are no error, as in grep.
    QCOMPARE(run.exitCode, 0);
    // readResultLines parses the printed lines the way the pane is read, so hits per file compare
    // directly as maps.
    const QStringList lines = linesOf(run.out);
    const ResultPane printed = readResultLines(lines);
    // The tail must be empty: the command names unread files on standard error, never after its
    // results on standard output.
    QVERIFY2(printed.wellFormed && printed.tail.isEmpty(), "standard output holds only result lines");
    QCOMPARE(printed.hitsByFile, pane.hitsByFile);
    const QStringList printedPaths = filePathsOf(lines);
    // Sorting the printed paths by bytes must leave them unchanged, whatever order the files were
    // read in.
    QCOMPARE(printedPaths, inByteOrder(printedPaths));
    // Each file the window lists as unread is named on standard error, with the reason.
    const QStringList errors = linesOf(run.err);
    // One line of standard error per unread file. Each pane entry must find a line starting with
    // the program name, its path and a colon; the rest of the line is the reason, which is not
    // compared.
    QCOMPARE(errors.size(), paneErrors.size());
    for (const QString &error : paneErrors) {
        const QString named = QStringLiteral("postpark-cli: %1: ").arg(pathOfReadError(error));
        QVERIFY2(std::any_of(errors.begin(), errors.end(), [&](const QString &line) { return line.startsWith(named); }),
                 qPrintable(named));
    }
}

void TestCli::everyCommandPrintsTheSameOrderEachTime()
{
    const QString site = newSite(QStringLiteral("order"));
    // A search, a snapshot to standard output, and a park that only tells what it would do: none
    // of them changes the site, so every run sees the same tree.
    const QList<QStringList> commands = {
        {QStringLiteral("search"), site},
        {QStringLiteral("snapshot"), site, QStringLiteral("-o"), QStringLiteral("-")},
        {QStringLiteral("park"), site, QStringLiteral("--keep-none"), QStringLiteral("--dry-run")},
    };
    for (const QStringList &command : commands) {
        const CliRun first = runCli(command);
        // Over 1000 characters, so that two empty outputs cannot pass as equal.
        QVERIFY(first.out.size() > 1000);
        // Two more runs of each command must print exactly what the first did, so no order in the
        // output may depend on timing.
        for (int run = 0; run < 2; ++run)
            QCOMPARE(runCli(command).out, first.out);
    }
    // A park tells its posts in the order the search prints them.
    QStringList parked;
    // Each line of a park is a state, a tab and a path; section 1 takes the path, and the paths
    // must come in byte order like the search's.
    for (const QString &line : linesOf(runCli(commands.last()).out))
        parked << line.section(QLatin1Char('\t'), 1);
    QCOMPARE(parked, inByteOrder(parked));
}

void TestCli::jsonLinesCarryTheHitsOfTheText()
{
    const QString site = newSite(QStringLiteral("json"));
    // The text output of the same search is the reference: the JSON lines must carry the same
    // hits, file for file.
    const ResultPane text = readResultLines(linesOf(runCli({QStringLiteral("search"), site}).out));
    const CliRun run = runCli({QStringLiteral("search"), QStringLiteral("--json"), site});
    QCOMPARE(run.exitCode, 0);

    QMap<QString, ManifestEntry> manifest;
    // Keyed by the manifest's path, which must equal the path the JSON prints for the lookup below
    // to find a post.
    for (const ManifestEntry &post : readManifest(site))
        manifest.insert(post.path, post);
    QMap<QString, QStringList> hitsByFile;
    QStringList paths;
    int formsCompared = 0;
    for (const QString &line : linesOf(run.out)) {
        QJsonParseError error;
        // Each line of standard output must parse on its own as one JSON object; a parse error
        // fails with the offending line shown.
        const QJsonObject post = QJsonDocument::fromJson(line.toUtf8(), &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(line));
        const QString path = post.value(QStringLiteral("path")).toString();
        paths << path;
        QStringList hits;
        for (const QJsonValue &hit : post.value(QStringLiteral("hits")).toArray()) {
            const QJsonObject fields = hit.toObject();
            // Each hit is rebuilt into the text form with hitLine, so the hits of both outputs
            // compare as the same strings.
            hits << hitLine(fields.value(QStringLiteral("line")).toInt(), fields.value(QStringLiteral("column")).toInt(),
                            fields.value(QStringLiteral("text")).toString());
        }
        hitsByFile.insert(path, hits);

        // The generator's manifest leaves out the posts of the folders the
        // window's settings would exclude; these settings exclude none.
        const ManifestEntry expected = manifest.value(path);
        // A path the manifest lacks gives a default entry with an empty path; its hits and path
        // were already recorded above, only the checks of its form are skipped.
        if (expected.path.isEmpty())
            continue;
        ++formsCompared;
        const QString encoding = post.value(QStringLiteral("encoding")).toString();
        // A post named US-ASCII is checked on its bytes: each one must be below 0x80.
        if (encoding == QLatin1String("US-ASCII")) {
            const QByteArray bytes = fixture::contentOf(path);
            QVERIFY2(std::all_of(bytes.cbegin(), bytes.cend(), [](char byte) { return uchar(byte) < 0x80; }),
                     qPrintable(line));
        } else {
            // Names are compared through QTextCodec, so two spellings of one encoding, such as
            // Shift-JIS and Shift_JIS, give the same codec; an unknown name gives a null codec and
            // fails.
            const QTextCodec *codec = QTextCodec::codecForName(encoding.toLatin1());
            QVERIFY2(codec && codec == QTextCodec::codecForName(expected.encoding.toLatin1()), qPrintable(line));
        }
        QCOMPARE(post.value(QStringLiteral("lineBreak")).toString(), expected.lineBreak);
        QCOMPARE(post.value(QStringLiteral("bom")).toBool(), expected.bom);
        // The draft state is compared only for posts with hits.
        if (!hits.isEmpty())
            QCOMPARE(post.value(QStringLiteral("draft")).toString(), expected.draftState);
    }
    QCOMPARE(hitsByFile, text.hitsByFile);
    QCOMPARE(paths, inByteOrder(paths));
    // Over 200 of the 300 generated files must have had their form checked, so the loop cannot
    // pass by skipping nearly every post.
    QVERIFY(formsCompared > 200);
}

void TestCli::jsonNamesEncodingsIconvReads_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("codec"); // what the post is written in
    QTest::addColumn<bool>("bom");
    QTest::addColumn<QString>("lineBreak");
    QTest::addColumn<QString>("encoding"); // what --json names

    // Japanese text, so each Japanese encoding writes different bytes for the same post.
    const QString japanese = QStringLiteral("---\ndraft: true\ntitle: 春の記事\n---\n")
                             + QStringLiteral("桜が咲きました。川沿いを歩いて、写真を撮りました。\n").repeated(8);
    // ASCII characters only: in UTF-8 every byte stays below 0x80, and the command must name the
    // encoding US-ASCII whatever the line breaks.
    const QString ascii = QStringLiteral("---\ndraft: true\ntitle: spring\n---\nThe cherry trees are out.\n");
    QTest::newRow("UTF-8") << japanese << QByteArray("UTF-8") << false << "\n" << "UTF-8";
    QTest::newRow("Shift_JIS") << japanese << QByteArray("Shift-JIS") << false << "\r\n" << "Shift_JIS";
    QTest::newRow("EUC-JP") << japanese << QByteArray("EUC-JP") << false << "\n" << "EUC-JP";
    QTest::newRow("ISO-2022-JP") << japanese << QByteArray("ISO-2022-JP") << false << "\n" << "ISO-2022-JP";
    // The only row with a byte order mark, which iconv passes through to its output.
    QTest::newRow("UTF-16LE") << japanese << QByteArray("UTF-16LE") << true << "\r\n" << "UTF-16LE";
    QTest::newRow("ASCII with CR") << ascii << QByteArray("UTF-8") << false << "\r" << "US-ASCII";
    QTest::newRow("ASCII with CRLF") << ascii << QByteArray("UTF-8") << false << "\r\n" << "US-ASCII";
    QTest::newRow("ASCII with LF") << ascii << QByteArray("UTF-8") << false << "\n" << "US-ASCII";
}

void TestCli::jsonNamesEncodingsIconvReads()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, codec);
    QFETCH(bool, bom);
    QFETCH(QString, lineBreak);
    QFETCH(QString, encoding);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString post = dir.filePath(QStringLiteral("post.md"));
    // The line break is put in before encoding, so "\r\n" becomes part of the encoded bytes, and
    // text keeps it for the final comparison with what iconv reads back.
    text.replace(QLatin1Char('\n'), lineBreak);
    QVERIFY(fixture::writeFile(post, fixture::encoded(text, codec.constData(), bom)));

    // Runs `program` with `arguments` and `input`; its standard output, or "(failed)".
    const auto output = [](const QString &program, const QStringList &arguments, const QByteArray &input) {
        QProcess process;
        process.start(program, arguments);
        process.write(input);
        process.closeWriteChannel();
        // One minute per tool; a timeout, a crash or a non-zero exit all give the marker instead
        // of output, so the comparisons below fail showing it.
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return QByteArray("(failed)");
        return process.readAllStandardOutput();
    };
    // The folder holds this post alone, so the JSON output is a single line.
    const QByteArray json = output(g_cli, {QStringLiteral("search"), QStringLiteral("--json"), dir.path()}, {});
    // jq joins the format, encoding and path fields with tabs; a missing field prints as an empty
    // column and fails the comparison.
    const QByteArray fields =
        output(QStringLiteral("jq"), {QStringLiteral("-r"), QStringLiteral("[.format, .encoding, .path] | @tsv")}, json);
    // The encoding named by --json must be a name iconv itself accepts, as the next step reads the
    // post with it.
    QCOMPARE(QString::fromUtf8(fields), QStringLiteral("postpark\t%1\t%2\n").arg(encoding, post));
    QByteArray read = output(QStringLiteral("iconv"), {QStringLiteral("-f"), encoding, QStringLiteral("-t"),
                                                       QStringLiteral("UTF-8"), post}, {});
    // The byte order mark of the UTF-16LE row comes out of iconv as the three UTF-8 bytes of
    // U+FEFF; it is stripped so that only the text is compared.
    if (read.startsWith("\xEF\xBB\xBF"))
        read.remove(0, 3);
    // Equal text proves that the name given by --json decodes the file exactly, line breaks
    // included.
    QCOMPARE(QString::fromUtf8(read), text);
}

void TestCli::frontMatterFormatParksEveryPostAndNamesTheUnreadable()
{
    // A Hugo site's posts as the generator reads them: one without any hit
    // line, one whose only draft key is nested, one with JSON front matter,
    // and the home page.
    const QString site = m_dir.filePath(QStringLiteral("hugo/content"));
    QVERIFY(QDir().mkpath(site + QStringLiteral("/posts")));
    // Each key is a path under the site, each value the exact bytes written there.
    const QMap<QString, QByteArray> before{
        {"_index.md", "---\ntitle: home\n---\n"},
        {"posts/tags.md", "---\ntitle: a\ntags: [x]\n---\nbody\n"},
        {"posts/nested.md", "---\ntitle: b\nbuild:\n  draft: false\n---\n"},
        {"posts/json.md", "{\n  \"title\": \"c\"\n}\n"},
        {"posts/kept.md", "---\ntitle: d\ndraft: true\n---\n"},
    };
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QVERIFY(fixture::writeFile(site + QLatin1Char('/') + it.key(), it.value()));
    // Passed to every command of this test, search and park alike.
    const QStringList format{QStringLiteral("--format"), QStringLiteral("yaml-draft")};

    QMap<QString, QString> states;
    const CliRun json = runCli(QStringList{QStringLiteral("search"), QStringLiteral("--json"), site} + format);
    for (const QString &line : linesOf(json.out)) {
        const QJsonObject post = QJsonDocument::fromJson(line.toUtf8()).object();
        // States are keyed by path relative to the site, so the expected map can use short names.
        states.insert(QDir(site).relativeFilePath(post.value(QStringLiteral("path")).toString()),
                      post.value(QStringLiteral("draft")).toString());
    }
    // The home page and both posts without a top-level draft key read as undrafted, the JSON front
    // matter as unreadable, and only kept.md as drafted: a draft key nested under build does not
    // count.
    QCOMPARE(states, (QMap<QString, QString>{{"_index.md", "undrafted"},
                                             {"posts/tags.md", "undrafted"},
                                             {"posts/nested.md", "undrafted"},
                                             {"posts/json.md", "unreadable"},
                                             {"posts/kept.md", "drafted"}}));

    // kept.md is the only post kept; the park must still leave _index.md and the unreadable post
    // alone.
    const CliRun park = runCli(QStringList{QStringLiteral("park"), site, QStringLiteral("--keep"),
                                           site + QStringLiteral("/posts/kept.md")}
                               + format);
    // Exit 1: the park ran, but some posts were left unwritten.
    QCOMPARE(park.exitCode, 1);
    QVERIFY2(park.err.contains(QStringLiteral("front matter を読めない記事 1 件")), qPrintable(park.err));
    QVERIFY2(park.err.contains(QStringLiteral("ページなので書き換えません\t%1/_index.md\n").arg(site)), qPrintable(park.err));
    QMap<QString, QByteArray> after = before;
    // A post without the key gets one inserted right after the opening fence, with a marker
    // comment; a nested key under build stays as it was.
    after["posts/tags.md"] = "---\ndraft: true # postpark\ntitle: a\ntags: [x]\n---\nbody\n";
    after["posts/nested.md"] = "---\ndraft: true # postpark\ntitle: b\nbuild:\n  draft: false\n---\n";
    // The kept post's draft: true becomes draft: false, on the same line.
    after["posts/kept.md"] = "---\ntitle: d\ndraft: false\n---\n";
    // _index.md and json.md keep their bytes from before, as the copied map still holds them.
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        QCOMPARE(fixture::contentOf(site + QLatin1Char('/') + it.key()), it.value());
}

void TestCli::parkEqualsTheWindowsParkByteForByte()
{
    // Two sites from the same generator arguments: one parked by the window, one by the command,
    // then compared file for file.
    const QString byWindow = newSite(QStringLiteral("window"));
    const QString byCommand = newSite(QStringLiteral("command"));
    const QStringList kept = twoPostsToKeep(readManifest(byWindow));
    QCOMPARE(kept.size(), 2);

    const auto window = shownWindow();
    QVERIFY(searchFolder(window.get(), byWindow));
    for (const QString &post : kept)
        QVERIFY(keepPost(window.get(), byWindow + QLatin1Char('/') + post));
    {
        // The answerer, given QMessageBox::Ok, lives only for the window's park inside the braces.
        MessageBoxAnswerer answerer(QMessageBox::Ok);
        QVERIFY(runDraftCommand(window.get(), "btnPostpark"));
    }

    // The same two posts are kept, by their paths in the command's site.
    const CliRun run = runCli({QStringLiteral("park"), byCommand, QStringLiteral("--keep"),
                               byCommand + QLatin1Char('/') + kept.at(0), QStringLiteral("--keep"),
                               byCommand + QLatin1Char('/') + kept.at(1)});
    QCOMPARE(run.exitCode, 0);
    // A kept post is told with its new state, a tab and its full path.
    QVERIFY(run.out.contains(QStringLiteral("draft 行を削除\t%1/%2\n").arg(byCommand, kept.at(0))));
    // Journals are left out of both trees; every other file, backups included, must be equal byte
    // for byte.
    const QStringList differing = fixture::differences(fixture::withoutJournals(fixture::treeOf(byCommand)),
                                                       fixture::withoutJournals(fixture::treeOf(byWindow)));
    QVERIFY2(differing.isEmpty(), qPrintable(differing.join(QLatin1Char('\n'))));
    // In the default format the backups go to a bak folder in the posts' folder.
    QVERIFY(QFileInfo::exists(byCommand + QStringLiteral("/posts/bak")));
}

void TestCli::backupFolderFollowsOptionThenSettingThenFormat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("setting"); // "site/backupfolder"; empty: none
    QTest::addColumn<QString>("option");  // --backup-folder; empty: none
    QTest::addColumn<QString>("folder");

    // Precedence as the rows trace it: with no option and no setting the format picks bak or
    // .postpark; a setting of bak beats yaml-draft's .postpark; an option of .postpark beats a
    // setting of bak.
    QTest::newRow("the program's own format") << "postpark" << "" << "" << "bak";
    QTest::newRow("a generator's format") << "yaml-draft" << "" << "" << ".postpark";
    QTest::newRow("the setting over the format") << "yaml-draft" << "bak" << "" << "bak";
    QTest::newRow("the option over the setting") << "postpark" << "bak" << ".postpark" << ".postpark";
}

void TestCli::backupFolderFollowsOptionThenSettingThenFormat()
{
    QFETCH(QString, format);
    QFETCH(QString, setting);
    QFETCH(QString, option);
    QFETCH(QString, folder);
    // The settings file beside the program's copy, which reads it.
    const QString settings = QFileInfo(g_cli).path() + QStringLiteral("/postpark.ini");
    // Removed first, so a settings file from another row cannot change this one.
    QFile::remove(settings);
    if (!setting.isEmpty())
        QVERIFY(fixture::writeFile(settings, "[site]\nbackupfolder=" + setting.toUtf8() + "\n"));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString site = dir.path();
    // Kept, as a park with --keep-none keeps every post: its draft line changes.
    const QByteArray start("---\ndraft: true\ntitle: a\n---\n");
    QVERIFY(fixture::writeFile(site + QStringLiteral("/a.md"), start));

    QStringList arguments{QStringLiteral("park"), site, QStringLiteral("--keep-none"), QStringLiteral("--format"), format};
    if (!option.isEmpty())
        arguments << QStringLiteral("--backup-folder") << option;
    const CliRun run = runCli(arguments);
    // Removed right after the run, before any check can return early and leave the file for the
    // next row.
    QFile::remove(settings);
    QCOMPARE(run.exitCode, 0);
    // The first backup of a.md, holding its start bytes, is a.md.bak.1 in the chosen folder.
    QCOMPARE(fixture::contentOf(site + QLatin1Char('/') + folder + QStringLiteral("/a.md.bak.1")), start);
    // The site must hold only the post and that one folder. Sorted, as ".postpark" comes before
    // "a.md" but "bak" after it.
    QStringList entries{QStringLiteral("a.md"), folder};
    entries.sort();
    QCOMPARE(fixture::entriesOf(site), entries);
}

void TestCli::generatorSiteIsNamedOnStandardError_data()
{
    QTest::addColumn<QString>("configuration"); // its name in the site's folder
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("said");     // on standard error of a dry-run park; empty: nothing of the site

    // Only the part after the configuration's name: contains() finds it whatever path comes first.
    const QString hint = QStringLiteral("があるので、形式「%1」のサイトかもしれません（--format %1 で選べます）");
    QTest::newRow("a Hugo site in the default format") << "hugo.toml" << QByteArray("title = \"a\"\n") << "postpark"
                                                       << hint.arg("toml-draft");
    QTest::newRow("a Jekyll site in the default format")
        << "_config.yml" << QByteArray("title: a\n") << "postpark" << hint.arg("yaml-published");
    // In the format the configuration suggests, nothing about the site is said.
    QTest::newRow("a Hugo site in its format") << "hugo.toml" << QByteArray("title = \"a\"\n") << "toml-draft" << "";
    // A cascade that sets draft is named even in the matching format.
    QTest::newRow("Hugo's cascade of draft")
        << "hugo.toml" << QByteArray("title = \"a\"\n[cascade]\n  draft = true\n") << "toml-draft"
        << "の cascade がフォルダごとに draft を決めています";
    QTest::newRow("Hugo's cascade of draft, in YAML")
        << "hugo.yaml" << QByteArray("title: a\ncascade:\n  - draft: true\n    _target:\n      path: /posts/**\n")
        << "yaml-draft" << "の cascade がフォルダごとに draft を決めています";
    QTest::newRow("Hugo's cascade of draft, a list at the margin")
        << "hugo.yaml" << QByteArray("cascade:\n- draft: true\n  _target:\n    path: /posts/**\n") << "yaml-draft"
        << "の cascade がフォルダごとに draft を決めています";
    // A cascade of another key, beside a draft key outside any cascade, is not named.
    QTest::newRow("Hugo's cascade of another key") << "hugo.toml" << QByteArray("[cascade]\n  banner = \"a.jpg\"\n[params]\n  draft = true\n")
                                                   << "toml-draft" << "";
    // A section's _index.md counts too, and its name is part of the message.
    QTest::newRow("a cascade in the front matter of a section")
        << "_index.md" << QByteArray("---\ntitle: Posts\ncascade:\n  draft: false\n---\n") << "yaml-draft"
        << "_index.md の cascade がフォルダごとに draft を決めています";
    QTest::newRow("Jekyll's defaults of published")
        << "_config.yml"
        << QByteArray("defaults:\n  - scope:\n      path: \"\"\n    values:\n      published: false\n")
        << "yaml-published" << "の defaults がフォルダごとに published を決めています";
    // Defaults that set only a layout are not named, even beside a top-level published key.
    QTest::newRow("Jekyll's defaults of a layout")
        << "_config.yml" << QByteArray("defaults:\n  - scope:\n      path: \"\"\n    values:\n      layout: post\npublished: false\n")
        << "yaml-published" << "";
}

// Before a park on a generator's site, the command line names what may make
// its outcome differ from what the user meant.
void TestCli::generatorSiteIsNamedOnStandardError()
{
    QFETCH(QString, configuration);
    QFETCH(QByteArray, text);
    QFETCH(QString, format);
    QFETCH(QString, said);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(fixture::writeFile(dir.filePath(configuration), text));
    // One post without any draft key; the park below only tells, so the folder stays as written.
    QVERIFY(fixture::writeFile(dir.filePath("a.md"), "---\ntitle: a\ncategories: [x]\n---\n"));

    const CliRun run = runCli({QStringLiteral("park"), dir.path(), QStringLiteral("--dry-run"),
                               QStringLiteral("--keep-none"), QStringLiteral("--format"), format});
    QCOMPARE(run.exitCode, 0);
    // With nothing expected, neither the format hint nor the cascade message may appear anywhere
    // on standard error.
    if (said.isEmpty()) {
        QVERIFY2(!run.err.contains(QStringLiteral("サイトかもしれません"))
                     && !run.err.contains(QStringLiteral("フォルダごとに")),
                 qPrintable(run.err));
    } else {
        QVERIFY2(run.err.contains(said), qPrintable(run.err));
    }
}

void TestCli::formatChoiceInTheWindowEqualsFormatOption_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("fence");
    QTest::addColumn<QStringList>("fields"); // a title and the categories
    QTest::addColumn<QStringList>("keyLines"); // draft, published, parked

    QTest::newRow("yaml-draft") << "yaml-draft" << "---" << QStringList{"title: 記事", "categories: [日記]"}
                                << QStringList{"draft: true", "draft: false", "draft: true # postpark"};
    QTest::newRow("toml-draft") << "toml-draft" << "+++" << QStringList{"title = \"記事\"", "categories = [\"日記\"]"}
                                << QStringList{"draft = true", "draft = false", "draft = true # postpark"};
    QTest::newRow("yaml-published") << "yaml-published" << "---" << QStringList{"title: 記事", "category: 日記"}
                                    << QStringList{"published: false", "published: true", "published: false # postpark"};
}

void TestCli::formatChoiceInTheWindowEqualsFormatOption()
{
    QFETCH(QString, format);
    QFETCH(QString, fence);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, keyLines);

    // A post of each key position and state, in several encodings and line breaks.
    const QString body = QStringLiteral("日本語の本文です。ひらがな、カタカナ、漢字を書きます。");
    // One file of the site: its name, its lines, the codec and byte order mark its bytes are
    // written with, and the break the lines are joined with.
    struct Post
    {
        const char *name;
        QStringList lines;
        const char *codec;
        bool bom;
        const char *lineBreak;
    };
    // The key first, after the fields, already parked, missing, and kept; the rows spread over
    // UTF-8, Shift-JIS and EUC-JP and each line break.
    const QList<Post> posts = {
        {"first.md", QStringList{fence, keyLines.at(0)} + fields + QStringList{fence, body}, "UTF-8", false, "\n"},
        {"lower.md", QStringList{fence} + fields + QStringList{keyLines.at(1), fence, body}, "Shift-JIS", false, "\r\n"},
        {"parked.md", QStringList{fence} + fields + QStringList{keyLines.at(2), fence, body}, "EUC-JP", false, "\n"},
        // TOML knows no lone CR (Hugo fails on such a post, and a park leaves it alone).
        {"absent.md", QStringList{fence} + fields + QStringList{fence, body}, "UTF-8", true,
         fence == QLatin1String("+++") ? "\r\n" : "\r"},
        {"kept.md", QStringList{fence} + fields + QStringList{keyLines.at(0), fence, body}, "UTF-8", false, "\n"},
        // No hit line at all, yet a post its generator publishes.
        {"title-only.md", QStringList{fence, fields.at(0), fence, body}, "UTF-8", false, "\n"},
        // The home page, which a park leaves as it is.
        {"_index.md", QStringList{fence, fields.at(0), keyLines.at(1), fence, body}, "UTF-8", false, "\n"},
    };
    const QString byWindow = m_dir.filePath(format + QStringLiteral("-window"));
    const QString byCommand = m_dir.filePath(format + QStringLiteral("-command"));
    // Both sites are written from the same list, so they start byte for byte equal.
    for (const QString &site : {byWindow, byCommand}) {
        QVERIFY(QDir().mkpath(site));
        for (const Post &post : posts)
            QVERIFY(fixture::writeFile(site + QLatin1Char('/') + QLatin1String(post.name),
                                       fixture::encoded(fixture::joined(post.lines, QLatin1String(post.lineBreak)),
                                                        post.codec, post.bom)));
    }
    // The start bytes of the window's site also stand for the command's.
    const QMap<QString, QByteArray> start = fixture::treeOf(byWindow);

    // The user picks the format in its box with the keyboard.
    const auto window = shownWindow();
    auto *formatBox = child<QComboBox>(window.get(), "cb_format");
    formatBox->setFocus();
    // At most count presses of Down walk the box to the format; a name not in the box leaves
    // another one current, and the comparison below fails.
    for (int i = 0; i < formatBox->count() && formatBox->currentText() != format; ++i)
        QTest::keyClick(formatBox, Qt::Key_Down);
    QCOMPARE(formatBox->currentText(), format);
    // The choice must reach the configuration at once, not only the box.
    QCOMPARE(AppConfig::instance().siteFormat.name(), format);
    QVERIFY(searchFolder(window.get(), byWindow));
    QVERIFY(keepPost(window.get(), byWindow + QStringLiteral("/kept.md")));
    {
        MessageBoxAnswerer answerer(QMessageBox::Ok);
        QVERIFY(runDraftCommand(window.get(), "btnPostpark"));
        // The first message of the window's park must name one page it will not rewrite.
        QVERIFY(!answerer.texts.isEmpty());
        QVERIFY2(answerer.texts.first().contains(QStringLiteral("次の 1 件は記事ではなくページ")),
                 qPrintable(answerer.texts.first()));
    }
    // _index.md holds its start bytes in the window's site.
    QCOMPARE(fixture::treeOf(byWindow).value(QStringLiteral("_index.md")), start.value(QStringLiteral("_index.md")));

    const QString snapshot = m_dir.filePath(format + QStringLiteral(".tsv"));
    const QStringList formatOption{QStringLiteral("--format"), format};
    // The snapshot is taken before the park, with the same format option.
    QCOMPARE(runCli(QStringList{QStringLiteral("snapshot"), byCommand, QStringLiteral("-o"), snapshot} + formatOption)
                 .exitCode,
             0);
    const CliRun park = runCli(QStringList{QStringLiteral("park"), byCommand, QStringLiteral("--keep"),
                                           byCommand + QStringLiteral("/kept.md")}
                               + formatOption);
    QCOMPARE(park.exitCode, 0);
    // absent.md and title-only.md had no draft key, yet each is told with the parked key line it
    // now holds.
    QVERIFY2(park.out.contains(QStringLiteral("%1\t%2/absent.md\n").arg(keyLines.at(2), byCommand)), qPrintable(park.out));
    QVERIFY2(park.out.contains(QStringLiteral("%1\t%2/title-only.md\n").arg(keyLines.at(2), byCommand)),
             qPrintable(park.out));
    const auto treesDiffer = [&] {
        return fixture::differences(fixture::withoutJournals(fixture::treeOf(byCommand)),
                                    fixture::withoutJournals(fixture::treeOf(byWindow)));
    };
    QStringList differing = treesDiffer();
    QVERIFY2(differing.isEmpty(), qPrintable(differing.join(QLatin1Char('\n'))));
    // More than one file of the window's site changed, so the equal trees above are not two
    // untouched ones.
    QVERIFY(fixture::differences(fixture::treeOf(byWindow), start).size() > 1);

    // The window's site is put back through its button named btnOriginal before the command
    // restores its own.
    QVERIFY(runDraftCommand(window.get(), "btnOriginal"));
    // The snapshot names its format: another is refused, none needed.
    const QMap<QString, QByteArray> parked = fixture::treeOf(byCommand);
    const QStringList restore{QStringLiteral("restore"), QStringLiteral("--snapshot"), snapshot};
    // A --format other than the snapshot's is refused with exit 2, and the tree is compared to
    // prove nothing was written.
    const CliRun refused = runCli(restore + QStringList{QStringLiteral("--format"), QStringLiteral("postpark")});
    QCOMPARE(refused.exitCode, 2);
    QVERIFY2(refused.err.contains(QStringLiteral("形式は postpark ではありません")), qPrintable(refused.err));
    QCOMPARE(fixture::treeOf(byCommand), parked);
    // Without --format, the restore uses the format the snapshot names.
    QCOMPARE(runCli(restore).exitCode, 0);
    differing = treesDiffer();
    QVERIFY2(differing.isEmpty(), qPrintable(differing.join(QLatin1Char('\n'))));
    // Every post holds its start-up bytes again.
    const QMap<QString, QByteArray> restored = fixture::treeOf(byWindow);
    // Compared post by post with the start, not only site with site, since both sites could have
    // changed alike.
    for (const Post &post : posts)
        QCOMPARE(restored.value(QLatin1String(post.name)), start.value(QLatin1String(post.name)));
}

void TestCli::dryRunTellsTheSameAndChangesNothing()
{
    const QString site = newSite(QStringLiteral("dry"));
    const QString kept = twoPostsToKeep(readManifest(site)).first();
    const QStringList park = {QStringLiteral("park"), site, QStringLiteral("--keep"), site + QLatin1Char('/') + kept};
    // Stamps hold times and modes, so even a rewrite of identical bytes, or a new backup folder,
    // would show.
    const QMap<QString, QByteArray> before = stampsOf(site);

    const CliRun dry = runCli(park + QStringList{QStringLiteral("--dry-run")});
    QCOMPARE(dry.exitCode, 0);
    QCOMPARE(fixture::differences(stampsOf(site), before), QStringList());

    const CliRun real = runCli(park);
    // The real park must exit the same way and print exactly the lines the dry run printed, over
    // 100 of them.
    QCOMPARE(real.exitCode, dry.exitCode);
    const QStringList told = linesOf(dry.out);
    QVERIFY(told.size() > 100);
    QCOMPARE(linesOf(real.out), told);
    QVERIFY(!fixture::differences(stampsOf(site), before).isEmpty());
}

void TestCli::snapshotParksRestoreGiveTheTreeBackByteForByte()
{
    const QString site = newSite(QStringLiteral("restore"));
    const QString snapshot = m_dir.filePath(QStringLiteral("start.tsv"));
    const QList<ManifestEntry> posts = readManifest(site);
    const QStringList kept = twoPostsToKeep(posts);
    // Two more plain drafted posts, distinct from the kept ones and from each other; backupGone
    // being non-empty proves both were found.
    const QString edited = plainDraftedPost(posts, kept);
    const QString backupGone = plainDraftedPost(posts, kept + QStringList{edited});
    QVERIFY(!backupGone.isEmpty());
    const QMap<QString, QByteArray> start = fixture::treeOf(site);

    QCOMPARE(runCli({QStringLiteral("snapshot"), site, QStringLiteral("-o"), snapshot}).exitCode, 0);
    QCOMPARE(runCli({QStringLiteral("park"), site, QStringLiteral("--keep"), site + QLatin1Char('/') + kept.at(0),
                     QStringLiteral("--keep"), site + QLatin1Char('/') + kept.at(1)})
                 .exitCode,
             0);
    // A second park with --keep-none follows the first; the restore must go back to the snapshot
    // taken before both.
    QCOMPARE(runCli({QStringLiteral("park"), site, QStringLiteral("--keep-none")}).exitCode, 0);
    // An editor saves one post; the backup of another's start-up bytes is deleted.
    const QString editedPath = site + QLatin1Char('/') + edited;
    QVERIFY(fixture::writeFile(editedPath, fixture::contentOf(editedPath) + "追記\n"));
    const QFileInfo gone(site + QLatin1Char('/') + backupGone);
    // The backup path is the post's folder, then bak, then the post's name with .bak.1.
    QVERIFY(QFile::remove(gone.path() + QStringLiteral("/bak/") + gone.fileName() + QStringLiteral(".bak.1")));

    const CliRun restore = runCli({QStringLiteral("restore"), QStringLiteral("--snapshot"), snapshot});
    // Exit 1: the restore finished, but two posts got only their draft line back.
    QCOMPARE(restore.exitCode, 1);
    // Named with why, beside the counts.
    QStringList named = linesOf(restore.err).filter(QStringLiteral("\t"));
    named.sort();
    QCOMPARE(named, (QStringList{QStringLiteral("パーク後に変更されていたため draft 行だけ戻しました\t") + editedPath,
                                 QStringLiteral("起動時の内容のバックアップがないか内容が違うため draft 行だけ戻しました\t")
                                     + gone.filePath()}));
    QVERIFY(restore.out.contains(QStringLiteral("起動時の内容\t")));
    const QStringList differing = fixture::differences(fixture::withoutBackups(fixture::treeOf(site)), fixture::withoutBackups(start));
    // Leaving backups out, only those two posts differ from the start; every other file is back to
    // its start bytes.
    QCOMPARE(QSet<QString>(differing.cbegin(), differing.cend()), (QSet<QString>{edited, backupGone}));
    // The edit survives, and the post now ends with it and an empty line.
    QVERIFY(fixture::contentOf(editedPath).endsWith("追記\n\n"));
}

void TestCli::formatSwitchBetweenSnapshotAndParkLosesNothing_data()
{
    QTest::addColumn<QString>("snapshotFormat");
    QTest::addColumn<QString>("parkFormat");

    // The settings' format changed between the snapshot and the park (the
    // window closed with another one chosen).
    QTest::newRow("draft lines, then a front matter key") << "postpark" << "yaml-draft";
    QTest::newRow("draft lines, then published") << "postpark" << "yaml-published";
    QTest::newRow("a front matter key, then draft lines") << "yaml-draft" << "postpark";
    QTest::newRow("published, then a front matter key") << "yaml-published" << "yaml-draft";
}

void TestCli::formatSwitchBetweenSnapshotAndParkLosesNothing()
{
    QFETCH(QString, snapshotFormat);
    QFETCH(QString, parkFormat);
    // A template name under m_dir, so each row gets its own site, with its snapshot beside it.
    const QTemporaryDir folder(m_dir.filePath(QStringLiteral("switch-XXXXXX")));
    QVERIFY(folder.isValid());
    const QString site = folder.path();
    // Posts with no key, each key, and no front matter: whichever format
    // parks them, one of them has no hit line in the other.
    const QMap<QString, QByteArray> posts{
        {"a.md", "---\ntitle: a\n---\nA\n"},          {"b.md", "---\ndraft: true\ntitle: b\n---\nB\n"},
        {"c.md", "---\r\ndraft:\r\ntitle: c\r\n---\r\nC"}, {"d.md", "no front matter\n"},
        {"e.md", "---\ndraft: false\n---\nE\n"},      {"f.md", "---\npublished:   false\n---\nF\n"}};
    for (auto post = posts.cbegin(); post != posts.cend(); ++post)
        QVERIFY(fixture::writeFile(site + QLatin1Char('/') + post.key(), post.value()));
    const QMap<QString, QByteArray> start = fixture::treeOf(site);
    const QString snapshot = site + QStringLiteral(".tsv");

    QCOMPARE(runCli({QStringLiteral("snapshot"), site, QStringLiteral("--format"), snapshotFormat, QStringLiteral("-o"),
                     snapshot})
                 .exitCode,
             0);
    // e.md, with draft: false, is the kept post.
    const CliRun park = runCli({QStringLiteral("park"), site, QStringLiteral("--format"), parkFormat,
                                QStringLiteral("--keep"), site + QStringLiteral("/e.md")});
    QCOMPARE(park.exitCode, 0);
    // The park must have changed something, so the restore below has work to do.
    QVERIFY(fixture::withoutBackups(fixture::treeOf(site)) != start);

    const CliRun restore = runCli({QStringLiteral("restore"), QStringLiteral("--snapshot"), snapshot});
    QVERIFY2(restore.exitCode == 0, qPrintable(restore.err));
    // Without backups, the tree equals its start for every pair of formats.
    QCOMPARE(fixture::withoutBackups(fixture::treeOf(site)), start);
}

void TestCli::olderSnapshotFileRestoresTheDraftLines()
{
    const QString site = newSite(QStringLiteral("older"));
    const QString snapshot = m_dir.filePath(QStringLiteral("older.tsv"));
    // The draft state of each post, as the search prints it, keyed by path.
    const auto searchedStates = [&site] {
        return draftStatesOf(readResultLines(linesOf(runCli({QStringLiteral("search"), site}).out)));
    };
    const QMap<QString, QString> start = searchedStates();
    // The generated site must hold both parked and drafted posts, so a park and restore change
    // both kinds.
    QVERIFY(start.values().contains(QStringLiteral("parked")) && start.values().contains(QStringLiteral("drafted")));
    QCOMPARE(runCli({QStringLiteral("snapshot"), site, QStringLiteral("-o"), snapshot}).exitCode, 0);
    // The file as earlier versions wrote it: no layout line, state and path only.
    QByteArray older;
    for (const QByteArray &line : fixture::contentOf(snapshot).split('\n')) {
        // Comment lines are kept except the one starting with "# 版"; each post line is cut at its
        // second tab, keeping state and path, so "draft:\t/s/a.md\tX\tY" becomes
        // "draft:\t/s/a.md". A line with one tab has no second, indexOf gives -1, and left(-1)
        // keeps it whole.
        if (!line.isEmpty() && !line.startsWith("# 版"))
            older += (line.startsWith('#') ? line : line.left(line.indexOf('\t', line.indexOf('\t') + 1))) + '\n';
    }
    QVERIFY(fixture::writeFile(snapshot, older));

    // The park changes the states, so the restore below has them to put back.
    QCOMPARE(runCli({QStringLiteral("park"), site, QStringLiteral("--keep-none")}).exitCode, 0);
    QVERIFY(searchedStates() != start);
    const CliRun restore = runCli({QStringLiteral("restore"), QStringLiteral("--snapshot"), snapshot});
    QCOMPARE(restore.exitCode, 0);
    QVERIFY2(!restore.err.contains(QLatin1Char('\t')), qPrintable(restore.err)); // no post named, only the counts
    // Posts are told with their state, but the text that tells a post restored to its whole
    // start-up content must not appear, as the cut file has no content column.
    QVERIFY(restore.out.contains(QStringLiteral("draft:\t")));
    QVERIFY(!restore.out.contains(QStringLiteral("起動時の内容")));
    // The states equal those of the first search.
    QCOMPARE(searchedStates(), start);
}

void TestCli::exitStatusesAndMessages_data()
{
    // "SITE" stands for a folder with one post of each kind, "BAD" for one
    // with a post that the search cannot read.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input"); // standard input
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");  // what standard output starts with; empty: nothing
    QTest::addColumn<QString>("err");  // what standard error holds; empty: nothing
    QTest::addColumn<bool>("written"); // whether a file of either folder changed

    const QByteArray none;
    // What a park with drafted.md kept prints first: below/sub/deep.md sorts before drafted.md, as
    // "b" comes before "d".
    const QString parkedFirst = QStringLiteral("draft:park\tSITE/below/sub/deep.md\ndraft 行を削除\tSITE/drafted.md\n");
    const QString bothKept = QStringLiteral("draft 行を削除\tSITE/below/sub/deep.md\ndraft 行を削除\tSITE/drafted.md\n");
    // Two paths, each ended by a NUL.
    const QByteArray nulList = QByteArrayLiteral("SITE/drafted.md\0SITE/below/sub/deep.md\0");
    const QString unreadable = QStringLiteral("名前をシステムの文字コードで読めないため開けません");

    // Across the search rows: 0 when a post is found, 1 when none, 2 on an error.
    QTest::newRow("search finds posts") << QStringList{"search", "SITE"} << none << 0 << "::" << "" << false;
    QTest::newRow("search of a folder without posts")
        << QStringList{"search", "SITE/empty"} << none << 1 << "" << "" << false;
    QTest::newRow("search of a folder whose post lies below it")
        << QStringList{"search", "SITE/below"} << none << 0 << "::SITE/below/sub/deep.md\n" << "" << false;
    QTest::newRow("the same search without subfolders")
        << QStringList{"search", "--no-subdirs", "SITE/below"} << none << 1 << "" << "" << false;
    QTest::newRow("search of a single post")
        << QStringList{"search", "SITE/drafted.md"} << none << 0 << "::SITE/drafted.md\n      2:    1:draft: true\n"
        << "" << false;
    QTest::newRow("search of a missing folder")
        << QStringList{"search", "SITE/missing"} << none << 2 << "" << "フォルダも記事もありません: SITE/missing" << false;
    // BAD's other post has a line break in its name: exit 2, yet the readable post is still
    // printed.
    QTest::newRow("search of a folder with a post it cannot read")
        << QStringList{"search", "BAD"} << none << 2 << "::BAD/ok.md\n" << unreadable << false;
    QTest::newRow("an option no command knows")
        << QStringList{"search", "--fast", "SITE"} << none << 2 << "" << "知らないオプションです: --fast" << false;
    QTest::newRow("an option of another command")
        << QStringList{"search", "--dry-run", "SITE"} << none << 2 << "" << "search では --dry-run は使えません" << false;
    QTest::newRow("an option without its value")
        << QStringList{"park", "SITE", "--keep"} << none << 2 << "" << "'--keep' の後の値が欠けています" << false;
    QTest::newRow("a value given to a switch")
        << QStringList{"search", "--json=yes", "SITE"} << none << 2 << "" << "'--json' の後が予期せぬ値です" << false;
    // With no arguments at all, the message need only contain that one word.
    QTest::newRow("no command") << QStringList{} << none << 2 << "" << "コマンド" << false;

    QTest::newRow("park of a missing folder")
        << QStringList{"park", "SITE/missing"} << none << 2 << "" << "フォルダも記事もありません" << false;
    QTest::newRow("a kept path that names no post")
        << QStringList{"park", "SITE", "--keep", "SITE/drafted.md", "--keep", "SITE/typo.md"} << none << 2 << ""
        << "どの記事とも一致しません。何も書き換えていません。\n  SITE/typo.md" << false;
    // Exit 1, and the folder is written: mixed.md is left unwritten and named.
    QTest::newRow("park with a post left alone")
        << QStringList{"park", "SITE", "--keep-none"} << none << 1 << "draft 行を削除\tSITE/below/sub/deep.md\n"
        << "文字コードを保てないため書き換えません\tSITE/mixed.md" << true;
    QTest::newRow("a kept path attached to its option")
        << QStringList{"park", "SITE", "--keep=SITE/drafted.md", "--dry-run"} << none << 1 << parkedFirst
        << "（--dry-run のため、何も書き換えていません）" << false;
    // The keep list's empty line is skipped, and drafted.md is kept.
    QTest::newRow("a keep list on standard input, with an empty line")
        << QStringList{"park", "SITE", "--keep-from", "-", "--dry-run"} << QByteArray("\nSITE/drafted.md\n")
        << 1 << parkedFirst << "文字コードを保てないため書き換えません\tSITE/mixed.md" << false;
    // Relative to the folder the command runs in, SITE/tags: a name, not a comment.
    QTest::newRow("a keep list whose only line is a name starting with #")
        << QStringList{"park", "SITE", "--keep-from", "-", "--dry-run"} << QByteArray("#news.md\n") << 1
        << "draft:park\tSITE/below/sub/deep.md\ndraft:park\tSITE/drafted.md\n"
        << "文字コードを保てないため書き換えません\tSITE/mixed.md" << false;
    // This line matches no post, so the park refuses and adds a note that lines starting with #
    // are read as paths.
    QTest::newRow("a keep list with a line meant as a comment")
        << QStringList{"park", "SITE", "--keep-from", "-"} << QByteArray("# 残す記事\nSITE/drafted.md\n") << 2 << ""
        << "どの記事とも一致しません。何も書き換えていません。\n  # 残す記事\n（残す記事のファイルでは、# で始まる行もパスとして読みます）"
        << false;
    // A kept post without a draft line is named, and the park still goes on with the other two
    // posts.
    QTest::newRow("a kept path naming a post without a draft line")
        << QStringList{"park", "SITE", "--keep", "SITE/tags/plain.md", "--dry-run"} << none << 1
        << "draft:park\tSITE/below/sub/deep.md\ndraft:park\tSITE/drafted.md\n"
        << "postpark-cli: 次の記事には draft 行がないため、park でも書き換えません:\n  SITE/tags/plain.md\n" << false;
    // Four posts hold a draft line: drafted.md, mixed.md, below/sub/deep.md and tags/#news.md;
    // tags/plain.md has none and notes.yaml is no post.
    const QString keepsNothing = QStringLiteral("残す記事が 1 つもありません（--keep、--keep-from）。このまま park すると "
                                                "4 件の記事を「draft 行を削除」にするため、何も書き換えていません。"
                                                "すべてそうするときは --keep-none を付けます");
    QTest::newRow("park keeping nothing") << QStringList{"park", "SITE"} << none << 2 << "" << keepsNothing << false;
    // An empty file, empty lines, or empty NUL-separated input each count as keeping nothing, not
    // as a list.
    QTest::newRow("park keeping nothing, from an empty file")
        << QStringList{"park", "SITE", "--keep-from", "/dev/null"} << none << 2 << "" << keepsNothing << false;
    QTest::newRow("park keeping nothing, from empty lines on standard input")
        << QStringList{"park", "SITE", "--keep-from", "-"} << QByteArray("\n\r\n") << 2 << "" << keepsNothing << false;
    QTest::newRow("park keeping nothing, from empty NUL-separated input")
        << QStringList{"park", "SITE", "-z", "--keep-from", "-"} << none << 2 << "" << keepsNothing << false;
    QTest::newRow("park keeping nothing, on purpose")
        << QStringList{"park", "SITE", "--keep-none", "--dry-run"} << none << 1 << bothKept
        << "文字コードを保てないため書き換えません\tSITE/mixed.md" << false;
    QTest::newRow("--keep-none beside a kept path")
        << QStringList{"park", "SITE", "--keep-none", "--keep", "SITE/drafted.md"} << none << 2 << ""
        << "--keep-none は --keep、--keep-from と一緒には使えません" << false;
    // Without -z a NUL on the first line is an error; read with -z, the same input keeps both
    // posts.
    QTest::newRow("a keep list holding a NUL")
        << QStringList{"park", "SITE", "--keep-from", "-"} << nulList << 2 << ""
        << "1 行目に NUL があります（NUL 区切りのファイルには -z を付けます）" << false;
    QTest::newRow("a NUL-separated keep list read with -z")
        << QStringList{"park", "SITE", "-z", "--keep-from", "-", "--dry-run"} << nulList << 1 << bothKept
        << "文字コードを保てないため書き換えません\tSITE/mixed.md" << false;
    // Without --force, an unreadable post stops the park before any write.
    QTest::newRow("park of a folder with a post it cannot read")
        << QStringList{"park", "BAD"} << none << 2 << "" << "読めない記事があるため、何も書き換えていません" << false;
    // With --force the readable post is written, but the unreadable one still makes the exit 2.
    QTest::newRow("the same park with --force")
        << QStringList{"park", "BAD", "--force", "--keep-none"} << none << 2 << "draft 行を削除\tBAD/ok.md\n" << unreadable << true;
    QTest::newRow("a backup folder of no kind")
        << QStringList{"park", "SITE", "--backup-folder", "backups"} << none << 2 << ""
        << "知らないバックアップフォルダです: backups（bak か .postpark）" << false;
    QTest::newRow("a backup folder for a search")
        << QStringList{"search", "--backup-folder", "bak", "SITE"} << none << 2 << ""
        << "search では --backup-folder は使えません" << false;
    // A post named as the folder argument parks just that post; exit 0, as none is left alone.
    QTest::newRow("park of a single post")
        << QStringList{"park", "SITE/drafted.md", "--keep-none"} << none << 0 << "draft 行を削除\tSITE/drafted.md\n"
        << "draft:park に 0 件、draft 行を削除 1 件" << true;
    QTest::newRow("the same park, quiet")
        << QStringList{"park", "-q", "SITE/drafted.md", "--keep-none"} << none << 0 << "" << "" << true;
    QTest::newRow("quiet search that finds a post")
        << QStringList{"search", "-q", "SITE/empty", "SITE"} << none << 0 << "" << "" << false;
    QTest::newRow("quiet search that finds none") << QStringList{"search", "-q", "SITE/empty"} << none << 1 << "" << ""
                                                  << false;
    // As grep -q: once the answer is known, the rest is not read.
    QTest::newRow("quiet search stops before a folder with a post it cannot read")
        << QStringList{"search", "-q", "SITE", "BAD"} << none << 0 << "" << "" << false;

    // The option's value attached to -o with no space.
    QTest::newRow("snapshot into a file named with its option")
        << QStringList{"snapshot", "SITE", "-oSITE/start.tsv"} << none << 0 << ""
        << "SITE/start.tsv に保存しました：draft: 4 件" << true;
    // To standard output, the file starts with its header naming the site, and standard error
    // stays empty.
    QTest::newRow("snapshot to standard output")
        << QStringList{"snapshot", "SITE", "-o", "-"} << none << 0 << "# postpark: 起動時のdraft（SITE）\n" << ""
        << false;
    QTest::newRow("snapshot through /dev/stdout onto a pipe")
        << QStringList{"snapshot", "SITE", "-q", "-o", "/dev/stdout"} << none << 0
        << "# postpark: 起動時のdraft（SITE）\n" << "" << false;
    // A folder as the target is refused with exit 2.
    QTest::newRow("snapshot onto a folder")
        << QStringList{"snapshot", "SITE", "-o", "SITE/empty"} << none << 2 << ""
        << "スナップショットを保存できません: SITE/empty（フォルダです）" << false;
    QTest::newRow("snapshot of a folder with a post it cannot read")
        << QStringList{"snapshot", "BAD", "-o", "BAD/start.tsv"} << none << 2 << ""
        << "読めない記事があるため、何も保存していません" << false;

    const QByteArray ofSite("# postpark: 起動時のdraft（SITE）\n");
    // ofSite is the header a snapshot of SITE starts with; post lines follow it.
    QTest::newRow("restore from standard input")
        << QStringList{"restore", "--snapshot", "-"} << ofSite + "draft:\tSITE/drafted.md\n" << 0
        << "draft:\tSITE/drafted.md\n" << "draft: に 1 件" << true;
    // Start-up bytes that no rewrite recorded: the draft line only, named, and the status says so.
    QTest::newRow("restore from standard input, the content column unrecorded")
        << QStringList{"restore", "--snapshot", "-"}
        << ofSite + "draft:\tSITE/drafted.md\txxh3:0123456789abcdef:15\n" << 1 << "draft:\tSITE/drafted.md\n"
        << "起動時の内容から書き換えた記録がないため draft 行だけ戻しました\tSITE/drafted.md" << true;
    // A snapshot file is outside input: whatever it says, the restore writes
    // only posts of its folder, and a file not read whole writes nothing.
    const QString notOfSite = QStringLiteral("は、フォルダ SITE/below の記事ではありません。何も書き換えていません");
    // The header names SITE/below; deep.md lies inside it but drafted.md does not, so nothing at
    // all is written.
    QTest::newRow("restore of a post outside the snapshot's folder")
        << QStringList{"restore", "--snapshot", "-"}
        << QByteArray("# postpark: 起動時のdraft（SITE/below）\ndraft:\tSITE/below/sub/deep.md\ndraft:\tSITE/drafted.md\n")
        << 2
        << "" << "の SITE/drafted.md " + notOfSite << false;
    // A path that climbs out with .. is refused like one outside the folder.
    QTest::newRow("restore of a path up the tree")
        << QStringList{"restore", "--snapshot", "-"}
        << QByteArray("# postpark: 起動時のdraft（SITE/below）\ndraft:\tSITE/below/../drafted.md\n") << 2 << ""
        << "の SITE/below/../drafted.md " + notOfSite << false;
    QTest::newRow("restore of a file that is not a post")
        << QStringList{"restore", "--snapshot", "-"} << ofSite + "draft:park\tSITE/notes.yaml\n" << 2 << ""
        << "の SITE/notes.yaml は、フォルダ SITE の記事ではありません" << false;
    QTest::newRow("restore of a post in the backup folder")
        << QStringList{"restore", "--snapshot", "-"} << ofSite + "draft:\tSITE/bak/drafted.md\n" << 2 << ""
        << "の SITE/bak/drafted.md は、フォルダ SITE の記事ではありません" << false;
    QTest::newRow("restore of a system file")
        << QStringList{"restore", "--snapshot", "-"} << ofSite + "draft:\t/etc/shadow\n" << 2 << ""
        << "の /etc/shadow は、フォルダ SITE の記事ではありません" << false;
    // Without the header naming the folder, the first line is already an error.
    QTest::newRow("restore from a snapshot without its folder")
        << QStringList{"restore", "--snapshot", "-"} << QByteArray("draft:\tSITE/drafted.md\n") << 2 << ""
        << "の 1 行目にフォルダが書かれていません。何も書き換えていません" << false;
    QTest::newRow("restore from an empty snapshot")
        << QStringList{"restore", "--snapshot", "-"} << ofSite << 2 << ""
        << "スナップショットファイル - を読めません（記事の行がありません）。何も書き換えていません" << false;
    // Header, one post, then three NULs: the third line is the one named.
    QTest::newRow("restore from a snapshot holding a NUL")
        << QStringList{"restore", "--snapshot", "-"}
        << ofSite + "draft:\tSITE/below/sub/deep.md\n" + QByteArray(3, '\0') + "\ndraft:\tSITE/drafted.md\n" << 2 << ""
        << "スナップショットファイル - の 3 行目を読めません（NUL があります）。何も書き換えていません" << false;
    QTest::newRow("restore from a snapshot with a line cut at its tab")
        << QStringList{"restore", "--snapshot", "-"}
        << ofSite + "draft:\tSITE/drafted.md\txxh3:0123456789abcdef:15\ndraft:\tSITE/below/sub/deep.md\n" << 2 << ""
        << "の 3 行目を読めません（内容の列がありません）" << false;
    QTest::newRow("restore from a missing snapshot")
        << QStringList{"restore", "--snapshot", "SITE/none.tsv"} << none << 2 << ""
        << "スナップショットファイルを読めません: SITE/none.tsv（ありません）" << false;
    QTest::newRow("restore from a file that is no snapshot")
        << QStringList{"restore", "--snapshot", "SITE/drafted.md"} << none << 2 << ""
        << "SITE/drafted.md の 1 行目を読めません" << false;

    // POSTPARK_VERSION is a string literal joined to the text at compile time.
    QTest::newRow("version") << QStringList{"--version"} << none << 0 << "postpark-cli " POSTPARK_VERSION "\n" << ""
                             << false;
    QTest::newRow("help") << QStringList{"--help"} << none << 0 << "使い方: postpark-cli COMMAND" << "" << false;
    QTest::newRow("help of one command")
        << QStringList{"snapshot", "--help"} << none << 0 << "使い方: postpark-cli snapshot" << "" << false;
}

void TestCli::exitStatusesAndMessages()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(bool, written);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString site = dir.filePath(QStringLiteral("site"));
    const QString bad = dir.filePath(QStringLiteral("bad"));
    QVERIFY(QDir().mkpath(site) && QDir().mkpath(bad));
    QVERIFY(fixture::writeFile(site + QStringLiteral("/drafted.md"), "---\ndraft: true\n---\n"));
    // UTF-8 and EUC-JP in one post: no encoding reads it whole.
    QVERIFY(fixture::writeFile(site + QStringLiteral("/mixed.md"), "---\ndraft:\n\xE6\x97\xA5 \xC6\xFC\n"));
    QVERIFY(QDir().mkpath(site + QStringLiteral("/empty")));
    QVERIFY(QDir().mkpath(site + QStringLiteral("/below/sub")));
    QVERIFY(fixture::writeFile(site + QStringLiteral("/below/sub/deep.md"), "---\ndraft: true\n---\n"));
    QVERIFY(QDir().mkpath(site + QStringLiteral("/tags")));
    QVERIFY(fixture::writeFile(site + QStringLiteral("/tags/#news.md"), "---\ndraft: true\n---\n"));
    QVERIFY(fixture::writeFile(site + QStringLiteral("/tags/plain.md"), "# 下書きの行のない記事\n"));
    QVERIFY(fixture::writeFile(site + QStringLiteral("/notes.yaml"), "---\ndraft: true\n"));
    // A name with a line break cannot be printed as a path that names it
    // again: the search does not read that post, whoever runs it.
    QVERIFY(fixture::writeFile(bad + QStringLiteral("/ok.md"), "---\ndraft: true\n---\n"));
    QVERIFY(fixture::writeFile(bad + QStringLiteral("/line\nbreak.md"), "---\ndraft: true\n---\n"));
    // One stamp map over both folders, so a write to either shows.
    const QMap<QString, QByteArray> before = stampsOf(dir.path());

    // SITE and BAD in the arguments, the input and the expected texts all become the real paths.
    const auto placed = [&](QString text) {
        return text.replace(QStringLiteral("SITE"), site).replace(QStringLiteral("BAD"), bad);
    };
    for (QString &argument : arguments)
        argument = placed(argument);
    input.replace("SITE", site.toUtf8());
    // Run in SITE/tags, so a relative "#news.md" in a keep list names tags/#news.md.
    const CliRun run = runCli(arguments, input, Permissions::AsUser, site + QStringLiteral("/tags"));
    QCOMPARE(run.exitCode, exitCode);
    out = placed(out);
    err = placed(err);
    // Standard output is checked for its start, standard error for containing the text; an empty
    // expectation means nothing at all.
    QVERIFY2(out.isEmpty() ? run.out.isEmpty() : run.out.startsWith(out), qPrintable(run.out));
    QVERIFY2(err.isEmpty() ? run.err.isEmpty() : run.err.contains(err), qPrintable(run.err));
    // A row that writes must change some stamp; one that does not must change none.
    QCOMPARE(fixture::differences(stampsOf(dir.path()), before).isEmpty(), !written);
}

void TestCli::postsAsTheGeneratorsReadThem_data()
{
    // "SITE" stands for a Hugo site with posts of two endings, a .git, a
    // node_modules and the generator's output.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // standard output, whole
    QTest::addColumn<QString>("err"); // what standard error holds; empty: nothing

    // The posts of the other two endings, .markdown and .MD, in byte order: a before b.
    const QString both = QStringLiteral("::SITE/posts/a.markdown\n      2:    1:draft: true\n"
                                        "::SITE/posts/b.MD\n      2:    1:draft: true\n");
    // The site's hugo.toml is named first, unless quiet: this search is in the default format.
    const QString hint = QStringLiteral("postpark-cli: SITE/hugo.toml があるので、形式「toml-draft」のサイトかもしれません"
                                        "（--format toml-draft で選べます）\n");
    // Three folders are passed over by default; the message counts them and names the first.
    QTest::newRow("search: every Markdown ending, no folder without posts")
        << QStringList{"search", "SITE"} << 0 << both
        << hint + "postpark-cli: 記事のないフォルダ 3 個を検索しませんでした（SITE/.git/ など。検索するには --all-folders）\n";
    // With --all-folders their posts are searched too, in byte order: .git and node_modules before
    // posts, public after it.
    QTest::newRow("search --all-folders")
        << QStringList{"search", "--all-folders", "SITE"} << 0
        << "::SITE/.git/c.md\n      2:    1:draft: true\n::SITE/node_modules/d.mkd\n      2:    1:draft: true\n" + both
               + "::SITE/public/e.md\n      2:    1:draft: true\n"
        << hint;
    QTest::newRow("quiet search") << QStringList{"search", "-q", "SITE"} << 0 << "" << "";
    // A named file of another ending is not searched: exit 1, with the hint and the Markdown
    // endings.
    QTest::newRow("search of a named post of another ending")
        << QStringList{"search", "SITE/notes.txt"} << 1 << ""
        << hint + "postpark-cli: SITE/notes.txt: Markdown の記事の名前（*.md、*.markdown、*.mdown、*.mkd、*.mkdn、*.mkdown）ではないため検索しません\n";
    QTest::newRow("search of a named .markdown post")
        << QStringList{"search", "SITE/posts/a.markdown"} << 0 << "::SITE/posts/a.markdown\n      2:    1:draft: true\n" << hint;
    QTest::newRow("park of every ending")
        << QStringList{"park", "SITE", "--keep", "SITE/posts/b.MD", "--dry-run", "-q"} << 0 << "" << "";
    // A kept post named through the link to posts/, or through a link to the whole site, is still
    // matched.
    QTest::newRow("park keeping a post named through a folder link")
        << QStringList{"park", "SITE", "--keep", "SITE/alias/a.markdown", "-q"} << 0 << "" << "";
    QTest::newRow("park keeping a post named through a link to the site")
        << QStringList{"park", "SITE", "--keep", "LINK/posts/a.markdown", "-q"} << 0 << "" << "";
    // The whole snapshot: header, version, column layout, count, then one line per post with
    // state, path, content column and start-up line.
    QTest::newRow("snapshot of every ending")
        << QStringList{"snapshot", "SITE", "-q", "-o", "-"} << 0
        << "# postpark: 起動時のdraft（SITE）\n# 版: 2\n# 状態<TAB>パス<TAB>内容<TAB>起動時の行\n# 件数: 2\n"
           "draft:\tSITE/posts/a.markdown\txxh3:1dab4135c378d5d6:20\tdraft: true\n"
           "draft:\tSITE/posts/b.MD\txxh3:1dab4135c378d5d6:20\tdraft: true\n"
        << "";
}

void TestCli::postsAsTheGeneratorsReadThem()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString site = dir.path();
    // mkpath makes each post's folder first.
    for (const char *name : {"posts/a.markdown", "posts/b.MD", ".git/c.md", "node_modules/d.mkd", "public/e.md"}) {
        const QString path = site + QLatin1Char('/') + QLatin1String(name);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(fixture::writeFile(path, "---\ndraft: true\n---\n"));
    }
    QVERIFY(fixture::writeFile(site + QStringLiteral("/notes.txt"), "---\ndraft: true\n---\n"));
    QVERIFY(fixture::writeFile(site + QStringLiteral("/hugo.toml"), "title = \"blog\"\n"));
    // A link to the posts' folder, and one to the site beside it.
    QVERIFY(QFile::link(site + QStringLiteral("/posts"), site + QStringLiteral("/alias")));
    QVERIFY(QFile::link(site, site + QStringLiteral(".link")));
    for (QString &argument : arguments)
        argument.replace(QStringLiteral("SITE"), site).replace(QStringLiteral("LINK"), site + QStringLiteral(".link"));

    const CliRun run = runCli(arguments);
    QCOMPARE(run.exitCode, exitCode);
    // Both streams are compared whole, so order and every line count.
    QCOMPARE(run.out, out.replace(QStringLiteral("SITE"), site));
    QCOMPARE(run.err, err.replace(QStringLiteral("SITE"), site));
}

void TestCli::failedStandardOutputIsAnError_data()
{
    // "SITE" stands for a folder of two drafted posts.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("stream"); // what standard output is: "full", "closed", or "gone" (a pipe without reader)
    QTest::addColumn<QString>("err");    // what standard error holds
    QTest::addColumn<int>("written");    // posts rewritten

    const QString full = QStringLiteral("標準出力に書き込めません（ディスクに空きがありません）");
    const QString closed = QStringLiteral("標準出力に書き込めません（閉じられています）");
    const QString gone = QStringLiteral("標準出力に書き込めません（読み手がいなくなりました）");
    // Rows that expect it stop with one of the two posts done.
    const QString stopped = QStringLiteral("2 件のうち 1 件で止めました");
    QTest::newRow("help onto a full disk") << QStringList{"--help"} << "full" << full << 0;
    QTest::newRow("help onto a closed stream") << QStringList{"park", "--help"} << "closed" << closed << 0;
    QTest::newRow("version onto a full disk") << QStringList{"--version"} << "full" << full << 0;
    QTest::newRow("search onto a full disk") << QStringList{"search", "SITE"} << "full" << full << 0;
    QTest::newRow("search --json onto a closed stream") << QStringList{"search", "--json", "SITE"} << "closed" << closed << 0;
    // On a full disk the park still rewrites one post.
    QTest::newRow("park onto a full disk") << QStringList{"park", "SITE", "--keep-none"} << "full" << full << 1;
    QTest::newRow("park onto a closed stream, how far it came")
        << QStringList{"park", "SITE", "--keep", "SITE/a.md"} << "closed" << stopped << 1;
    QTest::newRow("park onto a pipe without reader") << QStringList{"park", "SITE", "--keep-none"} << "gone" << gone << 1;
    // A dry run writes no post, though it stops the same way.
    QTest::newRow("park --dry-run onto a pipe without reader")
        << QStringList{"park", "SITE", "--keep-none", "--dry-run"} << "gone" << stopped << 0;
    QTest::newRow("snapshot to a full disk")
        << QStringList{"snapshot", "SITE", "-o", "-"} << "full"
        << "スナップショットを保存できません: -（ディスクに空きがありません）" << 0;
    QTest::newRow("snapshot to a closed stream")
        << QStringList{"snapshot", "SITE", "-o", "-"} << "closed" << "スナップショットを保存できません: -（閉じられています）" << 0;
}

void TestCli::failedStandardOutputIsAnError()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, stream);
    QFETCH(QString, err);
    QFETCH(int, written);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray drafted("---\ndraft: true\n---\n");
    for (const char *name : {"a.md", "b.md"})
        QVERIFY(fixture::writeFile(dir.filePath(QLatin1String(name)), drafted));
    for (QString &argument : arguments)
        argument.replace(QStringLiteral("SITE"), dir.path());

    // Standard output made as a shell makes it, the signals as a shell leaves them.
    const QString script = QStringLiteral(
        "import os, signal, sys\n"
        "signal.signal(signal.SIGPIPE, signal.SIG_DFL)\n"
        "if sys.argv[1] == 'full':\n"
        "    os.dup2(os.open('/dev/full', os.O_WRONLY), 1)\n"
        "elif sys.argv[1] == 'closed':\n"
        "    os.close(1)\n"
        "else:\n"
        "    r, w = os.pipe()\n"
        "    os.close(r)\n"
        "    os.dup2(w, 1)\n"
        "os.execv(sys.argv[2], sys.argv[2:])\n");
    QProcess process;
    // python3 ignores SIGPIPE, and an ignored signal stays ignored across execv; the script resets
    // it so that the command starts with the default, as from a shell, then replaces itself with
    // the command and its set-up standard output.
    process.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script, stream, g_cli} + arguments);
    QVERIFY(process.waitForFinished(300000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    const QString told = QString::fromUtf8(process.readAllStandardError());
    // Every row exits 2, whether or not posts were rewritten before the failure.
    QCOMPARE(process.exitCode(), 2);
    QVERIFY2(told.contains(err), qPrintable(told));
    int rewritten = 0;
    for (const char *name : {"a.md", "b.md"})
        rewritten += fixture::contentOf(dir.filePath(QLatin1String(name))) != drafted;
    QCOMPARE(rewritten, written);
}

void TestCli::quietSearchStopsAtItsFirstPost()
{
    // Bytes read by a run of postpark-cli with `arguments`, from the kernel's
    // count, taken once the run has ended and before it is reaped; -1 when
    // it did not end with status 0.
    const auto bytesRead = [](const QStringList &arguments) {
        const QString script = QStringLiteral(
            "import os, sys\n"
            "pid = os.fork()\n"
            "if pid == 0:\n"
            "    os.dup2(os.open('/dev/null', os.O_WRONLY), 1)\n"
            "    os.execv(sys.argv[1], sys.argv[1:])\n"
            "os.waitid(os.P_PID, pid, os.WEXITED | os.WNOWAIT)\n"
            "io = dict(line.split(': ') for line in open('/proc/%d/io' % pid).read().splitlines())\n"
            "status = os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1])\n"
            "print(io['rchar'] if status == 0 else -1)\n");
        QProcess process;
        process.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script, g_cli} + arguments);
        process.waitForFinished(300000);
        // A run that prints nothing turns into 0 through toLongLong, which fails both checks
        // below.
        return process.readAllStandardOutput().trimmed().toLongLong();
    };
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Each post is 20 bytes of front matter plus 8193 more, 8213 in all.
    const QByteArray post = "---\ndraft: true\n---\n" + QByteArray(8192, 'x') + '\n';
    constexpr int kPosts = 3000;
    for (int i = 0; i < kPosts; ++i)
        QVERIFY(fixture::writeFile(dir.filePath(QStringLiteral("post%1.md").arg(i)), post));

    const qint64 whole = bytesRead({QStringLiteral("search"), dir.path()});
    // rchar counts every byte read, start-up included, so a full search reads more than the posts
    // hold together: 3000 times 8213, over 24 million bytes.
    QVERIFY2(whole > kPosts * post.size(), qPrintable(QString::number(whole)));
    // Far less than the whole site, with room for threads that read on
    // while the answer travels to the one that stops them.
    const qint64 quiet = bytesRead({QStringLiteral("search"), QStringLiteral("-q"), dir.path()});
    // Below a third of that proves that the quiet search stopped long before the end.
    QVERIFY2(quiet > 0 && quiet < whole / 3, qPrintable(QStringLiteral("%1 of %2").arg(quiet).arg(whole)));
}

void TestCli::stopSignalEndsTheBatchBetweenPosts_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("exitCode"); // as a shell gives it for a process the signal ended
    // 128 plus the signal's number: SIGTERM is 15, SIGINT 2, SIGHUP 1.
    QTest::newRow("SIGTERM") << int(SIGTERM) << 143;
    QTest::newRow("SIGINT") << int(SIGINT) << 130;
    QTest::newRow("SIGHUP") << int(SIGHUP) << 129;
}

void TestCli::stopSignalEndsTheBatchBetweenPosts()
{
    QFETCH(int, signal);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray drafted = "---\ndraft: true\n---\n" + QByteArray(2000, 'x') + '\n';
    constexpr int kPosts = 3000;
    for (int i = 0; i < kPosts; ++i)
        QVERIFY(fixture::writeFile(dir.filePath(QStringLiteral("p%1.md").arg(i, 4, 10, QLatin1Char('0'))), drafted));

    QProcess park;
    startCli(park, {QStringLiteral("park"), dir.path(), QStringLiteral("--keep-none")});
    // Once the first post is told, the batch is under way.
    QVERIFY(park.waitForReadyRead(300000));
    QVERIFY(::kill(pid_t(park.processId()), signal) == 0);
    QVERIFY(park.waitForFinished(300000));
    // NormalExit: the program handles the signal and exits with 128 plus its number, rather than
    // being killed by it.
    QCOMPARE(park.exitStatus(), QProcess::NormalExit);
    QCOMPARE(park.exitCode(), exitCode);

    // The log names exactly the posts rewritten; nothing else is in the folder.
    QStringList told;
    for (const QString &line : linesOf(QString::fromUtf8(park.readAllStandardOutput()))) {
        QVERIFY2(line.startsWith(QStringLiteral("draft 行を削除\t")), qPrintable(line));
        told << line.section(QLatin1Char('\t'), 1);
    }
    QStringList rewritten;
    const QStringList entries = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : entries) {
        // bak holds the backups and is skipped; any other entry must be a post.
        if (name == QLatin1String("bak"))
            continue;
        QVERIFY2(name.endsWith(QLatin1String(".md")), qPrintable(name));
        if (fixture::contentOf(dir.filePath(name)) != drafted)
            rewritten << dir.filePath(name);
    }
    // 3000 posts and bak: no temporary or half-written file is left beside them.
    QCOMPARE(entries.size(), kPosts + 1);
    // The told posts must be exactly those whose bytes changed, in the same order.
    QCOMPARE(told, rewritten);
    QVERIFY(!told.isEmpty() && told.size() < kPosts);
    const QString err = QString::fromUtf8(park.readAllStandardError());
    // The summary names how many of the 3000 were done, equal to the count of told lines.
    QVERIFY2(err.contains(QStringLiteral("%1 件のうち %2 件で止めました").arg(kPosts).arg(told.size())), qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("draft 行を削除 %1 件").arg(told.size())), qPrintable(err));
}

void TestCli::secondWriterIsRefusedNamingTheFirst_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("park") << "park";
    QTest::newRow("restore") << "restore";
}

// Another park holds the site's backup folder: the command waits a moment,
// then writes nothing and says who holds it; once it is free, it runs.
void TestCli::secondWriterIsRefusedNamingTheFirst()
{
    QFETCH(QString, command);
    const QString site = m_dir.filePath(QStringLiteral("locked-") + command);
    // bak is made ahead, so the lock file can be placed in it.
    QVERIFY(QDir().mkpath(site + QStringLiteral("/bak")));
    QVERIFY(fixture::writeFile(site + QStringLiteral("/a.md"), "---\ndraft: true\n---\n"));
    const QString snapshot = m_dir.filePath(QStringLiteral("locked-start.tsv"));
    QCOMPARE(runCli({QStringLiteral("snapshot"), site, QStringLiteral("-o"), snapshot}).exitCode, 0);
    // For restore, a park first gives it something to undo.
    if (command == QLatin1String("restore"))
        QCOMPARE(runCli({QStringLiteral("park"), site, QStringLiteral("--keep-none")}).exitCode, 0);
    const QStringList arguments = command == QLatin1String("park")
                                      ? QStringList{command, site, QStringLiteral("--keep-none")}
                                      : QStringList{command, QStringLiteral("--snapshot"), snapshot};

    const QByteArray lockPath = QFile::encodeName(site + QStringLiteral("/bak/postpark.lock"));
    // The lock file the command uses, made and held with an exclusive flock; its content is the
    // holder's line that the refusal must quote.
    const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    QVERIFY(lock >= 0);
    const QByteArray holder = "4242 postpark-cli park " + QFile::encodeName(site) + '\n';
    QVERIFY(::write(lock, holder.constData(), size_t(holder.size())) == holder.size());
    QVERIFY(::flock(lock, LOCK_EX) == 0);
    const QMap<QString, QByteArray> before = stampsOf(site);
    const CliRun refused = runCli(arguments);
    ::close(lock);
    QCOMPARE(refused.exitCode, 2);
    QVERIFY2(refused.err.contains(QStringLiteral("ほかの postpark（プロセス 4242: postpark-cli park %1）が %1/bak "
                                                 "に書き込んでいるため、何も書き換えていません")
                                      .arg(site)),
             qPrintable(refused.err));
    // The refused run changed no stamp, not even the lock file's.
    QCOMPARE(fixture::differences(stampsOf(site), before), QStringList());

    const CliRun run = runCli(arguments);
    QCOMPARE(run.exitCode, 0);
    QVERIFY(!fixture::differences(stampsOf(site), before).isEmpty());
    // After a normal run the lock file is gone.
    QVERIFY(!QFile::exists(QFile::decodeName(lockPath)));
}

void TestCli::snapshotIntoFifoIsWrittenInPlace()
{
    const QString site = newSite(QStringLiteral("fifo"));
    const QString fifo = m_dir.filePath(QStringLiteral("snapshot.fifo"));
    // A named pipe as the snapshot's target: the snapshot must go through it, leaving the pipe in
    // place.
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);

    QProcess cli;
    startCli(cli, {QStringLiteral("snapshot"), site, QStringLiteral("-o"), fifo});
    // Opens once the command opens its end, after its search.
    QFile reader(fifo);
    QVERIFY(reader.open(QIODevice::ReadOnly));
    // readAll returns at end of file, once the command closes its end.
    const QByteArray snapshot = reader.readAll();
    QVERIFY(cli.waitForFinished(300000));
    QCOMPARE(cli.exitCode(), 0);

    QVERIFY(snapshot.startsWith("# postpark: "));
    // Equal to a snapshot written to standard output.
    QCOMPARE(snapshot, runCli({QStringLiteral("snapshot"), site, QStringLiteral("-o"), QStringLiteral("-")}).out.toUtf8());
    struct stat info;
    QVERIFY(::lstat(QFile::encodeName(fifo).constData(), &info) == 0);
    // Still a fifo afterwards.
    QVERIFY(S_ISFIFO(info.st_mode));
}

void TestCli::snapshotOntoDeviceNodeLeavesTheDevice()
{
    if (::geteuid() != 0)
        QSKIP("only root can make a device node");
    QTemporaryDir dir;
    QVERIFY(dir.isValid() && QDir(dir.path()).mkdir(QStringLiteral("site")));
    QVERIFY(fixture::writeFile(dir.filePath(QStringLiteral("site/a.md")), "---\ndraft: true\n---\n"));
    // The device of /dev/null: it takes every write.
    const QString device = dir.filePath(QStringLiteral("null"));
    QVERIFY(::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0);

    const CliRun run =
        runCli({QStringLiteral("snapshot"), dir.filePath(QStringLiteral("site")), QStringLiteral("-o"), device});
    QCOMPARE(run.exitCode, 0);
    struct stat info;
    QVERIFY(::lstat(QFile::encodeName(device).constData(), &info) == 0);
    QVERIFY(S_ISCHR(info.st_mode));
    // Still a character device with the same device number, and no other entry was left beside it.
    QCOMPARE(info.st_rdev, makedev(1, 3));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList({QStringLiteral("null"), QStringLiteral("site")}));
}

void TestCli::postWithoutReadPermissionIsAnError()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString readable = dir.filePath(QStringLiteral("a.md"));
    const QString closed = dir.filePath(QStringLiteral("b.md"));
    QVERIFY(fixture::writeFile(readable, "---\ndraft: true\n---\n"));
    QVERIFY(fixture::writeFile(closed, "---\ndraft: true\n---\n"));
    // WriteOwner alone: the owner may write b.md but not read it.
    QVERIFY(QFile::setPermissions(closed, QFileDevice::WriteOwner));

    const CliRun search = runCli({QStringLiteral("search"), dir.path()}, {}, Permissions::Held);
    QCOMPARE(search.exitCode, 2);
    // a.md is still printed, and b.md is named with its reason.
    QVERIFY(search.out.startsWith(QStringLiteral("::%1\n").arg(readable)));
    QCOMPARE(search.err, QStringLiteral("postpark-cli: %1: 開けません（権限がありません）\n").arg(closed));
    // The park, with no post kept and one unreadable, writes nothing and prints nothing.
    const CliRun park = runCli({QStringLiteral("park"), dir.path()}, {}, Permissions::Held);
    QCOMPARE(park.exitCode, 2);
    QVERIFY(park.out.isEmpty());
    QCOMPARE(fixture::contentOf(readable), QByteArray("---\ndraft: true\n---\n"));
}

void TestCli::manualPageRendersWithoutWarnings()
{
    QProcess groff;
    // -ww turns on all warnings, -k runs preconv for the Japanese text, -z drops the output; any
    // warning lands on standard error.
    groff.start(QStringLiteral("groff"), {QStringLiteral("-man"), QStringLiteral("-Tutf8"), QStringLiteral("-ww"),
                                          QStringLiteral("-k"), QStringLiteral("-z"), QStringLiteral(POSTPARK_MAN_PAGE)});
    QVERIFY2(groff.waitForFinished(60000), "groff (package groff-base) runs");
    QCOMPARE(groff.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(groff.readAllStandardError()), QString());

    QProcess man;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A fixed width and a UTF-8 locale give the same rendering on any machine.
    environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    man.setProcessEnvironment(environment);
    man.start(QStringLiteral("man"), {QStringLiteral("--warnings"), QStringLiteral("-l"), QStringLiteral(POSTPARK_MAN_PAGE)});
    QVERIFY2(man.waitForFinished(60000), "man (package man-db) runs");
    QCOMPARE(man.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(man.readAllStandardError()), QString());
    const QString page = QString::fromUtf8(man.readAllStandardOutput());
    for (const char *heading : {"POSTPARK-CLI(1)", "終了ステータス", "--keep-from", "--json"})
        QVERIFY2(page.contains(QString::fromUtf8(heading)), heading);
    // Dated, and naming only pages that are installed beside it.
    QVERIFY2(page.contains(QRegularExpression(QStringLiteral("\\b20\\d\\d-\\d\\d-\\d\\d\\b"))), qPrintable(page.right(300)));
    QVERIFY(!page.contains(QStringLiteral("postpark(1)")));

    // The line whatis and apropos show, as man-db's indexer reads it.
    QProcess lexgrog;
    lexgrog.start(QStringLiteral("lexgrog"), {QStringLiteral(POSTPARK_MAN_PAGE)});
    QVERIFY(lexgrog.waitForFinished(60000));
    // lexgrog prints the file, a colon and the whatis line in quotes.
    QCOMPARE(QString::fromUtf8(lexgrog.readAllStandardOutput()),
             QStringLiteral("%1: \"postpark-cli - Markdown の記事の draft 行を検索し、draft:park で公開を止め、元に戻す\"\n")
                 .arg(QStringLiteral(POSTPARK_MAN_PAGE)));

    // Each example does what its caption says: two posts kept means two --keep.
    const QString twoKept = page.section(QStringLiteral("2 つの記事だけを残して"), 1).section(QStringLiteral("\n\n"), 1, 1);
    QCOMPARE(twoKept.count(QStringLiteral("--keep ")), 2);
}

void TestCli::completionLoadsInBashWithEachCommandsOptions()
{
    // The words bash offers after `line` (the last word is the one completed).
    const auto completions = [](const QString &line) {
        QProcess bash;
        // $0 is the completion script and $1 the line; COMP_WORDS is split from it by bash, and
        // COMP_CWORD points at its last word.
        bash.start(QStringLiteral("bash"),
                   {QStringLiteral("--norc"), QStringLiteral("-c"),
                    QStringLiteral("source \"$0\" && COMP_WORDS=($1) && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && "
                                   "complete -p postpark-cli >&2 && _postpark_cli && printf '%s\\n' \"${COMPREPLY[@]}\""),
                    QStringLiteral(POSTPARK_COMPLETION), line});
        bash.waitForFinished(60000);
        const QString declared = QString::fromUtf8(bash.readAllStandardError());
        QStringList words = linesOf(QString::fromUtf8(bash.readAllStandardOutput()));
        // complete -p prints the registration on standard error; a failed run or any other
        // registration gives one word holding what was declared.
        if (bash.exitCode() != 0 || declared != QLatin1String("complete -F _postpark_cli postpark-cli\n"))
            words = QStringList{QStringLiteral("(failed) ") + declared};
        words.sort();
        return words;
    };
    QCOMPARE(completions(QStringLiteral("postpark-cli s")), QStringList({"search", "snapshot"}));
    // A value attached with "=": bash splits the word there, a caller may not.
    QCOMPARE(completions(QStringLiteral("postpark-cli search --format = yaml")),
             QStringList({"yaml-draft", "yaml-published"}));
    // Given as one word, the completion keeps "--format=" in front.
    QCOMPARE(completions(QStringLiteral("postpark-cli park --format=t")), QStringList({"--format=toml-draft"}));
    QCOMPARE(completions(QStringLiteral("postpark-cli --format = toml-draft sn")), QStringList({"snapshot"}));
    // Every long option of a command's own help, and none other.
    const QRegularExpression longOption(QStringLiteral("--[a-z][a-z-]*"));
    // The long options after each command's options heading in its own help; completing "--" must
    // offer exactly those.
    for (const QString command : {"search", "park", "snapshot", "restore"}) {
        QStringList documented;
        const QString help = runCli({command, QStringLiteral("--help")}).out;
        for (auto it = longOption.globalMatch(help.section(QStringLiteral("オプション:"), 1)); it.hasNext();)
            documented << it.next().captured();
        documented.removeDuplicates();
        documented.sort();
        // At least three, so an empty help cannot pass by matching an empty completion.
        QVERIFY(documented.size() >= 3);
        QCOMPARE(completions(QStringLiteral("postpark-cli %1 --").arg(command)), documented);
    }
}

void TestCli::startsWithoutAnyGuiLibrary()
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {QStringLiteral(POSTPARK_CLI)});
    QVERIFY(ldd.waitForFinished(60000));
    const QString libraries = QString::fromUtf8(ldd.readAllStandardOutput());
    // Linking Qt Core proves ldd read the right file; neither the GUI nor the Widgets library may
    // appear.
    QVERIFY(libraries.contains(QLatin1String("libQt5Core")));
    QVERIFY2(!libraries.contains(QLatin1String("libQt5Gui")), qPrintable(libraries));
    QVERIFY2(!libraries.contains(QLatin1String("libQt5Widgets")), qPrintable(libraries));
}

void TestCli::settingsNotUnderstoodStopTheCommand_data()
{
    QTest::addColumn<QByteArray>("settings"); // postpark.ini beside the program
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("unread");      // the keys named; empty: the command runs
    QTest::addColumn<QByteArray>("post");     // the post after the command

    // yaml_draft, with an underscore, names no format.
    const QByteArray misspelled("[site]\nformat=yaml_draft\n");
    const QByteArray start("---\ndraft: true\n---\n");
    QTest::newRow("misspelled format, park")
        << misspelled << QStringList{"park", "SITE"} << "site/format" << start;
    QTest::newRow("misspelled format, search") << misspelled << QStringList{"search", "SITE"} << "site/format" << start;
    // --format on the command line replaces the setting, so the park runs and writes.
    QTest::newRow("misspelled format, park with --format")
        << misspelled << QStringList{"park", "SITE", "--keep-none", "--format", "yaml-draft"} << ""
        << QByteArray("---\ndraft: false\n---\n");
    const QByteArray unknownFolder("[site]\nbackupfolder=backups\n");
    QTest::newRow("backup folder of no kind, park")
        << unknownFolder << QStringList{"park", "SITE", "--keep-none"} << "site/backupfolder" << start;
    QTest::newRow("backup folder of no kind, park with --backup-folder")
        << unknownFolder << QStringList{"park", "SITE", "--keep-none", "--backup-folder", "bak"} << ""
        << QByteArray("---\n---\n\n"); // the default format's last line break, doubled
    // A search uses no backup folder, so that setting does not stop it.
    QTest::newRow("backup folder of no kind, search") << unknownFolder << QStringList{"search", "SITE"} << "" << start;
    QTest::newRow("sample size not a number, search")
        << QByteArray("[General]\ncodechksize=big\n") << QStringList{"search", "SITE"} << "codechksize" << start;
    // A key the command line does not read is not checked.
    QTest::newRow("a colour the command line does not read")
        << QByteArray("[color]\nforecolor=whiteish\n") << QStringList{"search", "SITE"} << "" << start;
}

// A setting the command line could not read used to give way to its default
// silently: a misspelled format wrote "draft:park" into YAML front matter.
void TestCli::settingsNotUnderstoodStopTheCommand()
{
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, arguments);
    QFETCH(QString, unread);
    QFETCH(QByteArray, post);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString site = dir.filePath(QStringLiteral("site"));
    QVERIFY(QDir().mkpath(site));
    QVERIFY(fixture::writeFile(site + QStringLiteral("/post.md"), "---\ndraft: true\n---\n"));
    // The settings file beside the program's copy.
    const QString settingsFile = m_dir.filePath(QStringLiteral("bin/postpark.ini"));
    QVERIFY(fixture::writeFile(settingsFile, settings));
    for (QString &argument : arguments)
        argument.replace(QStringLiteral("SITE"), site);

    const CliRun run = runCli(arguments);
    // Removed before the checks, so a failing row leaves no settings for the next.
    QVERIFY(QFile::remove(settingsFile));

    const QString named = QStringLiteral("postpark-cli: %1 の %2 の値を読めないため、何もしていません\n")
                              .arg(settingsFile, unread);
    if (unread.isEmpty()) {
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(!run.err.contains(QStringLiteral("読めない")), qPrintable(run.err));
    } else {
        QCOMPARE(run.exitCode, 2);
        // The whole of standard error must be that line, and standard output empty.
        QCOMPARE(run.err, named);
        QCOMPARE(run.out, QString());
    }
    // The post must hold exactly the expected bytes.
    QCOMPARE(fixture::contentOf(site + QStringLiteral("/post.md")), post);
}

// Named with why, but no failure: the user's own edit is what the site holds.
void TestCli::restoreKeepsTheUsersEditOfAPostNeverWritten()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString post = dir.filePath(QStringLiteral("a.md"));
    const QByteArray edited("---\ndraft:\n---\nedited after the snapshot\n");
    QVERIFY(fixture::writeFile(post, edited));
    // A one-post snapshot of this folder, read from standard input.
    const QByteArray snapshot = "# postpark: 起動時のdraft（" + dir.path().toUtf8() + "）\ndraft:\t" + post.toUtf8()
                                + "\txxh3:0123456789abcdef:15\n";

    const CliRun run = runCli({QStringLiteral("restore"), QStringLiteral("--snapshot"), QStringLiteral("-")}, snapshot);

    QCOMPARE(run.exitCode, 0);
    // The post is told as its state, a tab and its path, on a line of its own.
    QCOMPARE(run.out, QStringLiteral("そのまま\t") + post + QLatin1Char('\n'));
    QVERIFY2(run.err.contains(QStringLiteral("postpark が書き換えていない記事のため、そのままにしました\t") + post),
             qPrintable(run.err));
    // Its bytes are unchanged.
    QCOMPARE(fixture::contentOf(post), edited);
}

QTEST_MAIN(TestCli)
#include "tst_cli.moc"
