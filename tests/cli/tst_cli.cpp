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

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

/// What one run of the command line did.
struct CliRun
{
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
void startCli(QProcess &process, const QStringList &arguments, Permissions permissions = Permissions::AsUser)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    process.setProcessEnvironment(environment);
    if (permissions == Permissions::Held && ::geteuid() == 0)
        process.start(QStringLiteral("setpriv"),
                      QStringList{QStringLiteral("--bounding-set=-dac_override,-dac_read_search"), g_cli} + arguments);
    else
        process.start(g_cli, arguments);
}

/// Runs postpark-cli with `arguments` and `input` on its standard input.
CliRun runCli(const QStringList &arguments, const QByteArray &input = QByteArray(),
              Permissions permissions = Permissions::AsUser)
{
    QProcess process;
    startCli(process, arguments, permissions);
    process.write(input);
    process.closeWriteChannel();
    CliRun run;
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

/// The lines of `text`, without the empty one after its last line feed.
QStringList linesOf(const QString &text)
{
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
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    stamps.insert(QStringLiteral("."), QByteArray());
    for (QString path = root; !path.isEmpty(); path = it.hasNext() ? it.next() : QString()) {
        struct stat info;
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            continue;
        QByteArray stamp = QByteArray::number(qint64(info.st_mtim.tv_sec)) + '.'
                           + QByteArray::number(qint64(info.st_mtim.tv_nsec)) + ' '
                           + QByteArray::number(qint64(info.st_ctim.tv_sec)) + '.'
                           + QByteArray::number(qint64(info.st_ctim.tv_nsec)) + ' '
                           + QByteArray::number(info.st_mode, 8);
        if (S_ISREG(info.st_mode))
            stamp += ' ' + fixture::contentOf(path);
        stamps.insert(QDir(root).relativeFilePath(path), stamp);
    }
    return stamps;
}

/// The first drafted post with front matter in UTF-8 with line feeds, not in
/// `besides`, by its path relative to the site.
QString plainDraftedPost(const QList<ManifestEntry> &posts, const QStringList &besides)
{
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
    std::sort(paths.begin(), paths.end(), [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });
    return paths;
}

/// The item after the prefix of a search's message "Error ...:<path>".
QString pathOfReadError(const QString &message)
{
    return message.mid(message.indexOf(QLatin1Char(':')) + 1);
}

/// Two posts of the manifest that the park would rewrite, to keep.
QStringList twoPostsToKeep(const QList<ManifestEntry> &posts)
{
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
    void initTestCase();
    void init();

    void searchPrintsTheResultPaneOfTheWindow();
    void everyCommandPrintsTheSameOrderEachTime();
    void jsonLinesCarryTheHitsOfTheText();
    void parkEqualsTheWindowsParkByteForByte();
    void formatChoiceInTheWindowEqualsFormatOption_data();
    void formatChoiceInTheWindowEqualsFormatOption();
    void dryRunTellsTheSameAndChangesNothing();
    void snapshotParksRestoreGiveTheTreeBackByteForByte();
    void olderSnapshotFileRestoresTheDraftLines();
    void exitStatusesAndMessages_data();
    void exitStatusesAndMessages();
    void secondWriterIsRefusedNamingTheFirst_data();
    void secondWriterIsRefusedNamingTheFirst();
    void snapshotIntoFifoIsWrittenInPlace();
    void snapshotOntoDeviceNodeLeavesTheDevice();
    void postWithoutReadPermissionIsAnError();
    void manualPageRendersWithoutWarnings();
    void completionLoadsInBashWithEachCommandsOptions();
    void startsWithoutAnyGuiLibrary();

private:
    QString newSite(const QString &name);

    QTemporaryDir m_dir;
};

void TestCli::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("bin"))));
    g_cli = m_dir.filePath(QStringLiteral("bin/postpark-cli"));
    QVERIFY(QFile::copy(QStringLiteral(POSTPARK_CLI), g_cli));
}

void TestCli::init()
{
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
    QVERIFY(searchFolder(window.get(), site));
    const ResultPane pane = readResultPane(child<GrepEditor>(window.get(), "resultEdit"));
    QVERIFY(pane.wellFormed);
    const QString errorsHeading = QStringLiteral("---------- Read Error File ------------");
    const QStringList paneErrors = pane.tail.mid(pane.tail.indexOf(errorsHeading) + 1);
    QVERIFY(!paneErrors.isEmpty());

    const CliRun run = runCli({QStringLiteral("search"), site});
    // Files passed over as binary are no error, as in grep.
    QCOMPARE(run.exitCode, 0);
    const QStringList lines = linesOf(run.out);
    const ResultPane printed = readResultLines(lines);
    QVERIFY2(printed.wellFormed && printed.tail.isEmpty(), "standard output holds only result lines");
    QCOMPARE(printed.hitsByFile, pane.hitsByFile);
    const QStringList printedPaths = filePathsOf(lines);
    QCOMPARE(printedPaths, inByteOrder(printedPaths));
    // Each file the window lists as unread is named on standard error, with the reason.
    const QStringList errors = linesOf(run.err);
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
    const QList<QStringList> commands = {
        {QStringLiteral("search"), site},
        {QStringLiteral("snapshot"), site, QStringLiteral("-o"), QStringLiteral("-")},
        {QStringLiteral("park"), site, QStringLiteral("--dry-run")},
    };
    for (const QStringList &command : commands) {
        const CliRun first = runCli(command);
        QVERIFY(first.out.size() > 1000);
        for (int run = 0; run < 2; ++run)
            QCOMPARE(runCli(command).out, first.out);
    }
    // A park tells its posts in the order the search prints them.
    QStringList parked;
    for (const QString &line : linesOf(runCli(commands.last()).out))
        parked << line.section(QLatin1Char('\t'), 1);
    QCOMPARE(parked, inByteOrder(parked));
}

void TestCli::jsonLinesCarryTheHitsOfTheText()
{
    const QString site = newSite(QStringLiteral("json"));
    const ResultPane text = readResultLines(linesOf(runCli({QStringLiteral("search"), site}).out));
    const CliRun run = runCli({QStringLiteral("search"), QStringLiteral("--json"), site});
    QCOMPARE(run.exitCode, 0);

    QMap<QString, ManifestEntry> manifest;
    for (const ManifestEntry &post : readManifest(site))
        manifest.insert(post.path, post);
    QMap<QString, QStringList> hitsByFile;
    QStringList paths;
    int formsCompared = 0;
    for (const QString &line : linesOf(run.out)) {
        QJsonParseError error;
        const QJsonObject post = QJsonDocument::fromJson(line.toUtf8(), &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(line));
        const QString path = post.value(QStringLiteral("path")).toString();
        paths << path;
        QStringList hits;
        for (const QJsonValue &hit : post.value(QStringLiteral("hits")).toArray()) {
            const QJsonObject fields = hit.toObject();
            hits << hitLine(fields.value(QStringLiteral("line")).toInt(), fields.value(QStringLiteral("column")).toInt(),
                            fields.value(QStringLiteral("text")).toString());
        }
        hitsByFile.insert(path, hits);

        // The generator's manifest leaves out the posts of the folders the
        // window's settings would exclude; these settings exclude none.
        const ManifestEntry expected = manifest.value(path);
        if (expected.path.isEmpty())
            continue;
        ++formsCompared;
        const QTextCodec *codec = QTextCodec::codecForName(post.value(QStringLiteral("encoding")).toString().toLatin1());
        QVERIFY2(codec && codec == QTextCodec::codecForName(expected.encoding.toLatin1()), qPrintable(line));
        QCOMPARE(post.value(QStringLiteral("lineBreak")).toString(), expected.lineBreak);
        QCOMPARE(post.value(QStringLiteral("bom")).toBool(), expected.bom);
        if (!hits.isEmpty())
            QCOMPARE(post.value(QStringLiteral("draft")).toString(), expected.draftState);
    }
    QCOMPARE(hitsByFile, text.hitsByFile);
    QCOMPARE(paths, inByteOrder(paths));
    QVERIFY(formsCompared > 200);
}

void TestCli::parkEqualsTheWindowsParkByteForByte()
{
    const QString byWindow = newSite(QStringLiteral("window"));
    const QString byCommand = newSite(QStringLiteral("command"));
    const QStringList kept = twoPostsToKeep(readManifest(byWindow));
    QCOMPARE(kept.size(), 2);

    const auto window = shownWindow();
    QVERIFY(searchFolder(window.get(), byWindow));
    for (const QString &post : kept)
        QVERIFY(keepPost(window.get(), byWindow + QLatin1Char('/') + post));
    {
        MessageBoxAnswerer answerer(QMessageBox::Ok);
        QVERIFY(runDraftCommand(window.get(), "btnPostpark"));
    }

    const CliRun run = runCli({QStringLiteral("park"), byCommand, QStringLiteral("--keep"),
                               byCommand + QLatin1Char('/') + kept.at(0), QStringLiteral("--keep"),
                               byCommand + QLatin1Char('/') + kept.at(1)});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.contains(QStringLiteral("draft 行を削除\t%1/%2\n").arg(byCommand, kept.at(0))));
    const QStringList differing = fixture::differences(fixture::withoutJournals(fixture::treeOf(byCommand)),
                                                       fixture::withoutJournals(fixture::treeOf(byWindow)));
    QVERIFY2(differing.isEmpty(), qPrintable(differing.join(QLatin1Char('\n'))));
    QVERIFY(QFileInfo::exists(byCommand + QStringLiteral("/posts/bak")));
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
    struct Post
    {
        const char *name;
        QStringList lines;
        const char *codec;
        bool bom;
        const char *lineBreak;
    };
    const QList<Post> posts = {
        {"first.md", QStringList{fence, keyLines.at(0)} + fields + QStringList{fence, body}, "UTF-8", false, "\n"},
        {"lower.md", QStringList{fence} + fields + QStringList{keyLines.at(1), fence, body}, "Shift-JIS", false, "\r\n"},
        {"parked.md", QStringList{fence} + fields + QStringList{keyLines.at(2), fence, body}, "EUC-JP", false, "\n"},
        {"absent.md", QStringList{fence} + fields + QStringList{fence, body}, "UTF-8", true, "\r"},
        {"kept.md", QStringList{fence} + fields + QStringList{keyLines.at(0), fence, body}, "UTF-8", false, "\n"},
    };
    const QString byWindow = m_dir.filePath(format + QStringLiteral("-window"));
    const QString byCommand = m_dir.filePath(format + QStringLiteral("-command"));
    for (const QString &site : {byWindow, byCommand}) {
        QVERIFY(QDir().mkpath(site));
        for (const Post &post : posts)
            QVERIFY(fixture::writeFile(site + QLatin1Char('/') + QLatin1String(post.name),
                                       fixture::encoded(fixture::joined(post.lines, QLatin1String(post.lineBreak)),
                                                        post.codec, post.bom)));
    }
    const QMap<QString, QByteArray> start = fixture::treeOf(byWindow);

    // The user picks the format in its box with the keyboard.
    const auto window = shownWindow();
    auto *formatBox = child<QComboBox>(window.get(), "cb_format");
    formatBox->setFocus();
    for (int i = 0; i < formatBox->count() && formatBox->currentText() != format; ++i)
        QTest::keyClick(formatBox, Qt::Key_Down);
    QCOMPARE(formatBox->currentText(), format);
    QCOMPARE(AppConfig::instance().siteFormat.name(), format);
    QVERIFY(searchFolder(window.get(), byWindow));
    QVERIFY(keepPost(window.get(), byWindow + QStringLiteral("/kept.md")));
    {
        MessageBoxAnswerer answerer(QMessageBox::Ok);
        QVERIFY(runDraftCommand(window.get(), "btnPostpark"));
    }

    const QString snapshot = m_dir.filePath(format + QStringLiteral(".tsv"));
    const QStringList formatOption{QStringLiteral("--format"), format};
    QCOMPARE(runCli(QStringList{QStringLiteral("snapshot"), byCommand, QStringLiteral("-o"), snapshot} + formatOption)
                 .exitCode,
             0);
    const CliRun park = runCli(QStringList{QStringLiteral("park"), byCommand, QStringLiteral("--keep"),
                                           byCommand + QStringLiteral("/kept.md")}
                               + formatOption);
    QCOMPARE(park.exitCode, 0);
    QVERIFY2(park.out.contains(QStringLiteral("%1\t%2/absent.md\n").arg(keyLines.at(2), byCommand)), qPrintable(park.out));
    const auto treesDiffer = [&] {
        return fixture::differences(fixture::withoutJournals(fixture::treeOf(byCommand)),
                                    fixture::withoutJournals(fixture::treeOf(byWindow)));
    };
    QStringList differing = treesDiffer();
    QVERIFY2(differing.isEmpty(), qPrintable(differing.join(QLatin1Char('\n'))));
    QVERIFY(fixture::differences(fixture::treeOf(byWindow), start).size() > 1);

    QVERIFY(runDraftCommand(window.get(), "btnOriginal"));
    // The snapshot names its format: another is refused, none needed.
    const QMap<QString, QByteArray> parked = fixture::treeOf(byCommand);
    const QStringList restore{QStringLiteral("restore"), QStringLiteral("--snapshot"), snapshot};
    const CliRun refused = runCli(restore + QStringList{QStringLiteral("--format"), QStringLiteral("postpark")});
    QCOMPARE(refused.exitCode, 2);
    QVERIFY2(refused.err.contains(QStringLiteral("形式は postpark ではありません")), qPrintable(refused.err));
    QCOMPARE(fixture::treeOf(byCommand), parked);
    QCOMPARE(runCli(restore).exitCode, 0);
    differing = treesDiffer();
    QVERIFY2(differing.isEmpty(), qPrintable(differing.join(QLatin1Char('\n'))));
    // Every post holds its start-up bytes again.
    const QMap<QString, QByteArray> restored = fixture::treeOf(byWindow);
    for (const Post &post : posts)
        QCOMPARE(restored.value(QLatin1String(post.name)), start.value(QLatin1String(post.name)));
}

void TestCli::dryRunTellsTheSameAndChangesNothing()
{
    const QString site = newSite(QStringLiteral("dry"));
    const QString kept = twoPostsToKeep(readManifest(site)).first();
    const QStringList park = {QStringLiteral("park"), site, QStringLiteral("--keep"), site + QLatin1Char('/') + kept};
    const QMap<QString, QByteArray> before = stampsOf(site);

    const CliRun dry = runCli(park + QStringList{QStringLiteral("--dry-run")});
    QCOMPARE(dry.exitCode, 0);
    QCOMPARE(fixture::differences(stampsOf(site), before), QStringList());

    const CliRun real = runCli(park);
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
    const QString edited = plainDraftedPost(posts, kept);
    const QString backupGone = plainDraftedPost(posts, kept + QStringList{edited});
    QVERIFY(!backupGone.isEmpty());
    const QMap<QString, QByteArray> start = fixture::treeOf(site);

    QCOMPARE(runCli({QStringLiteral("snapshot"), site, QStringLiteral("-o"), snapshot}).exitCode, 0);
    QCOMPARE(runCli({QStringLiteral("park"), site, QStringLiteral("--keep"), site + QLatin1Char('/') + kept.at(0),
                     QStringLiteral("--keep"), site + QLatin1Char('/') + kept.at(1)})
                 .exitCode,
             0);
    QCOMPARE(runCli({QStringLiteral("park"), site}).exitCode, 0);
    // An editor saves one post; the backup of another's start-up bytes is deleted.
    const QString editedPath = site + QLatin1Char('/') + edited;
    QVERIFY(fixture::writeFile(editedPath, fixture::contentOf(editedPath) + "追記\n"));
    const QFileInfo gone(site + QLatin1Char('/') + backupGone);
    QVERIFY(QFile::remove(gone.path() + QStringLiteral("/bak/") + gone.fileName() + QStringLiteral(".bak.1")));

    const CliRun restore = runCli({QStringLiteral("restore"), QStringLiteral("--snapshot"), snapshot});
    QCOMPARE(restore.exitCode, 1);
    // Named with why, beside the counts.
    QStringList named = linesOf(restore.err).filter(QStringLiteral("\t"));
    named.sort();
    QCOMPARE(named, (QStringList{QStringLiteral("パーク後に変更されていたため draft 行だけ戻しました\t") + editedPath,
                                 QStringLiteral("起動時の内容のバックアップがないか内容が違うため draft 行だけ戻しました\t")
                                     + gone.filePath()}));
    QVERIFY(restore.out.contains(QStringLiteral("起動時の内容\t")));
    const QStringList differing = fixture::differences(fixture::withoutBackups(fixture::treeOf(site)), fixture::withoutBackups(start));
    QCOMPARE(QSet<QString>(differing.cbegin(), differing.cend()), (QSet<QString>{edited, backupGone}));
    QVERIFY(fixture::contentOf(editedPath).endsWith("追記\n\n"));
}

void TestCli::olderSnapshotFileRestoresTheDraftLines()
{
    const QString site = newSite(QStringLiteral("older"));
    const QString snapshot = m_dir.filePath(QStringLiteral("older.tsv"));
    const auto searchedStates = [&site] {
        return draftStatesOf(readResultLines(linesOf(runCli({QStringLiteral("search"), site}).out)));
    };
    const QMap<QString, QString> start = searchedStates();
    QVERIFY(start.values().contains(QStringLiteral("parked")) && start.values().contains(QStringLiteral("drafted")));
    QCOMPARE(runCli({QStringLiteral("snapshot"), site, QStringLiteral("-o"), snapshot}).exitCode, 0);
    // The file as earlier versions wrote it: no layout line, state and path only.
    QByteArray older;
    for (const QByteArray &line : fixture::contentOf(snapshot).split('\n')) {
        if (!line.isEmpty() && !line.startsWith("# 版"))
            older += (line.startsWith('#') ? line : line.left(line.indexOf('\t', line.indexOf('\t') + 1))) + '\n';
    }
    QVERIFY(fixture::writeFile(snapshot, older));

    QCOMPARE(runCli({QStringLiteral("park"), site}).exitCode, 0);
    QVERIFY(searchedStates() != start);
    const CliRun restore = runCli({QStringLiteral("restore"), QStringLiteral("--snapshot"), snapshot});
    QCOMPARE(restore.exitCode, 0);
    QVERIFY2(!restore.err.contains(QLatin1Char('\t')), qPrintable(restore.err)); // no post named, only the counts
    QVERIFY(restore.out.contains(QStringLiteral("draft:\t")));
    QVERIFY(!restore.out.contains(QStringLiteral("起動時の内容")));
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
    const QString parkedFirst = QStringLiteral("draft:park\tSITE/below/sub/deep.md\ndraft 行を削除\tSITE/drafted.md\n");
    const QString bothKept = QStringLiteral("draft 行を削除\tSITE/below/sub/deep.md\ndraft 行を削除\tSITE/drafted.md\n");
    const QByteArray nulList = QByteArrayLiteral("SITE/drafted.md\0SITE/below/sub/deep.md\0");
    const QString unreadable = QStringLiteral("名前をシステムの文字コードで読めないため開けません");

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
    QTest::newRow("no command") << QStringList{} << none << 2 << "" << "コマンド" << false;

    QTest::newRow("park of a missing folder")
        << QStringList{"park", "SITE/missing"} << none << 2 << "" << "フォルダも記事もありません" << false;
    QTest::newRow("a kept path that names no post")
        << QStringList{"park", "SITE", "--keep", "SITE/drafted.md", "--keep", "SITE/typo.md"} << none << 2 << ""
        << "どの記事とも一致しません。何も書き換えていません。\n  SITE/typo.md" << false;
    QTest::newRow("park with a post left alone")
        << QStringList{"park", "SITE"} << none << 1 << "draft 行を削除\tSITE/below/sub/deep.md\n"
        << "文字コードを保てないため書き換えません\tSITE/mixed.md" << true;
    QTest::newRow("a kept path attached to its option")
        << QStringList{"park", "SITE", "--keep=SITE/drafted.md", "--dry-run"} << none << 1 << parkedFirst
        << "（--dry-run のため、何も書き換えていません）" << false;
    QTest::newRow("a keep list on standard input, with a comment")
        << QStringList{"park", "SITE", "--keep-from", "-", "--dry-run"} << QByteArray("# 残す記事\nSITE/drafted.md\n")
        << 1 << parkedFirst << "文字コードを保てないため書き換えません\tSITE/mixed.md" << false;
    QTest::newRow("a keep list holding a NUL")
        << QStringList{"park", "SITE", "--keep-from", "-"} << nulList << 2 << ""
        << "1 行目に NUL があります（NUL 区切りのファイルには -z を付けます）" << false;
    QTest::newRow("a NUL-separated keep list read with -z")
        << QStringList{"park", "SITE", "-z", "--keep-from", "-", "--dry-run"} << nulList << 1 << bothKept
        << "文字コードを保てないため書き換えません\tSITE/mixed.md" << false;
    QTest::newRow("park of a folder with a post it cannot read")
        << QStringList{"park", "BAD"} << none << 2 << "" << "読めない記事があるため、何も書き換えていません" << false;
    QTest::newRow("the same park with --force")
        << QStringList{"park", "BAD", "--force"} << none << 2 << "draft 行を削除\tBAD/ok.md\n" << unreadable << true;
    QTest::newRow("park of a single post")
        << QStringList{"park", "SITE/drafted.md"} << none << 0 << "draft 行を削除\tSITE/drafted.md\n"
        << "draft:park に 0 件、draft 行を削除 1 件" << true;
    QTest::newRow("the same park, quiet")
        << QStringList{"park", "-q", "SITE/drafted.md"} << none << 0 << "draft 行を削除\tSITE/drafted.md\n" << ""
        << true;

    QTest::newRow("snapshot into a file named with its option")
        << QStringList{"snapshot", "SITE", "-oSITE/start.tsv"} << none << 0 << ""
        << "SITE/start.tsv に保存しました：draft: 3 件" << true;
    QTest::newRow("snapshot to standard output")
        << QStringList{"snapshot", "SITE", "-o", "-"} << none << 0 << "# postpark: 起動時のdraft（SITE）\n" << ""
        << false;
    QTest::newRow("snapshot through /dev/stdout onto a pipe")
        << QStringList{"snapshot", "SITE", "-q", "-o", "/dev/stdout"} << none << 0
        << "# postpark: 起動時のdraft（SITE）\n" << "" << false;
    QTest::newRow("snapshot onto a folder")
        << QStringList{"snapshot", "SITE", "-o", "SITE/empty"} << none << 2 << ""
        << "スナップショットを保存できません: SITE/empty（フォルダです）" << false;
    QTest::newRow("snapshot of a folder with a post it cannot read")
        << QStringList{"snapshot", "BAD", "-o", "BAD/start.tsv"} << none << 2 << ""
        << "読めない記事があるため、何も保存していません" << false;

    const QByteArray ofSite("# postpark: 起動時のdraft（SITE）\n");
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
    QTest::newRow("restore of a post outside the snapshot's folder")
        << QStringList{"restore", "--snapshot", "-"}
        << QByteArray("# postpark: 起動時のdraft（SITE/below）\ndraft:\tSITE/below/sub/deep.md\ndraft:\tSITE/drafted.md\n")
        << 2
        << "" << "の SITE/drafted.md " + notOfSite << false;
    QTest::newRow("restore of a path up the tree")
        << QStringList{"restore", "--snapshot", "-"}
        << QByteArray("# postpark: 起動時のdraft（SITE/below）\ndraft:\tSITE/below/../drafted.md\n") << 2 << ""
        << "の SITE/below/../drafted.md " + notOfSite << false;
    QTest::newRow("restore of a file that is not a post")
        << QStringList{"restore", "--snapshot", "-"} << ofSite + "draft:park\tSITE/config.yaml\n" << 2 << ""
        << "の SITE/config.yaml は、フォルダ SITE の記事ではありません" << false;
    QTest::newRow("restore of a post in the backup folder")
        << QStringList{"restore", "--snapshot", "-"} << ofSite + "draft:\tSITE/bak/drafted.md\n" << 2 << ""
        << "の SITE/bak/drafted.md は、フォルダ SITE の記事ではありません" << false;
    QTest::newRow("restore of a system file")
        << QStringList{"restore", "--snapshot", "-"} << ofSite + "draft:\t/etc/shadow\n" << 2 << ""
        << "の /etc/shadow は、フォルダ SITE の記事ではありません" << false;
    QTest::newRow("restore from a snapshot without its folder")
        << QStringList{"restore", "--snapshot", "-"} << QByteArray("draft:\tSITE/drafted.md\n") << 2 << ""
        << "の 1 行目にフォルダが書かれていません。何も書き換えていません" << false;
    QTest::newRow("restore from an empty snapshot")
        << QStringList{"restore", "--snapshot", "-"} << ofSite << 2 << ""
        << "スナップショットファイル - を読めません（記事の行がありません）。何も書き換えていません" << false;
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
    QVERIFY(fixture::writeFile(site + QStringLiteral("/config.yaml"), "---\ndraft: true\n"));
    // A name with a line break cannot be printed as a path that names it
    // again: the search does not read that post, whoever runs it.
    QVERIFY(fixture::writeFile(bad + QStringLiteral("/ok.md"), "---\ndraft: true\n---\n"));
    QVERIFY(fixture::writeFile(bad + QStringLiteral("/line\nbreak.md"), "---\ndraft: true\n---\n"));
    const QMap<QString, QByteArray> before = stampsOf(dir.path());

    const auto placed = [&](QString text) {
        return text.replace(QStringLiteral("SITE"), site).replace(QStringLiteral("BAD"), bad);
    };
    for (QString &argument : arguments)
        argument = placed(argument);
    input.replace("SITE", site.toUtf8());
    const CliRun run = runCli(arguments, input);
    QCOMPARE(run.exitCode, exitCode);
    out = placed(out);
    err = placed(err);
    QVERIFY2(out.isEmpty() ? run.out.isEmpty() : run.out.startsWith(out), qPrintable(run.out));
    QVERIFY2(err.isEmpty() ? run.err.isEmpty() : run.err.contains(err), qPrintable(run.err));
    QCOMPARE(fixture::differences(stampsOf(dir.path()), before).isEmpty(), !written);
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
    QVERIFY(QDir().mkpath(site + QStringLiteral("/bak")));
    QVERIFY(fixture::writeFile(site + QStringLiteral("/a.md"), "---\ndraft: true\n---\n"));
    const QString snapshot = m_dir.filePath(QStringLiteral("locked-start.tsv"));
    QCOMPARE(runCli({QStringLiteral("snapshot"), site, QStringLiteral("-o"), snapshot}).exitCode, 0);
    if (command == QLatin1String("restore"))
        QCOMPARE(runCli({QStringLiteral("park"), site}).exitCode, 0);
    const QStringList arguments = command == QLatin1String("park")
                                      ? QStringList{command, site}
                                      : QStringList{command, QStringLiteral("--snapshot"), snapshot};

    const QByteArray lockPath = QFile::encodeName(site + QStringLiteral("/bak/postpark.lock"));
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
    QCOMPARE(fixture::differences(stampsOf(site), before), QStringList());

    const CliRun run = runCli(arguments);
    QCOMPARE(run.exitCode, 0);
    QVERIFY(!fixture::differences(stampsOf(site), before).isEmpty());
    QVERIFY(!QFile::exists(QFile::decodeName(lockPath)));
}

void TestCli::snapshotIntoFifoIsWrittenInPlace()
{
    const QString site = newSite(QStringLiteral("fifo"));
    const QString fifo = m_dir.filePath(QStringLiteral("snapshot.fifo"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);

    QProcess cli;
    startCli(cli, {QStringLiteral("snapshot"), site, QStringLiteral("-o"), fifo});
    // Opens once the command opens its end, after its search.
    QFile reader(fifo);
    QVERIFY(reader.open(QIODevice::ReadOnly));
    const QByteArray snapshot = reader.readAll();
    QVERIFY(cli.waitForFinished(300000));
    QCOMPARE(cli.exitCode(), 0);

    QVERIFY(snapshot.startsWith("# postpark: "));
    QCOMPARE(snapshot, runCli({QStringLiteral("snapshot"), site, QStringLiteral("-o"), QStringLiteral("-")}).out.toUtf8());
    struct stat info;
    QVERIFY(::lstat(QFile::encodeName(fifo).constData(), &info) == 0);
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
    QVERIFY(QFile::setPermissions(closed, QFileDevice::WriteOwner));

    const CliRun search = runCli({QStringLiteral("search"), dir.path()}, {}, Permissions::Held);
    QCOMPARE(search.exitCode, 2);
    QVERIFY(search.out.startsWith(QStringLiteral("::%1\n").arg(readable)));
    QCOMPARE(search.err, QStringLiteral("postpark-cli: %1: 開けません（権限がありません）\n").arg(closed));
    const CliRun park = runCli({QStringLiteral("park"), dir.path()}, {}, Permissions::Held);
    QCOMPARE(park.exitCode, 2);
    QVERIFY(park.out.isEmpty());
    QCOMPARE(fixture::contentOf(readable), QByteArray("---\ndraft: true\n---\n"));
}

void TestCli::manualPageRendersWithoutWarnings()
{
    QProcess groff;
    groff.start(QStringLiteral("groff"), {QStringLiteral("-man"), QStringLiteral("-Tutf8"), QStringLiteral("-ww"),
                                          QStringLiteral("-k"), QStringLiteral("-z"), QStringLiteral(POSTPARK_MAN_PAGE)});
    QVERIFY2(groff.waitForFinished(60000), "groff (package groff-base) runs");
    QCOMPARE(groff.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(groff.readAllStandardError()), QString());

    QProcess man;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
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
}

void TestCli::completionLoadsInBashWithEachCommandsOptions()
{
    // The words bash offers after `line` (the last word is the one completed).
    const auto completions = [](const QString &line) {
        QProcess bash;
        bash.start(QStringLiteral("bash"),
                   {QStringLiteral("--norc"), QStringLiteral("-c"),
                    QStringLiteral("source \"$0\" && COMP_WORDS=($1) && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && "
                                   "complete -p postpark-cli >&2 && _postpark_cli && printf '%s\\n' \"${COMPREPLY[@]}\""),
                    QStringLiteral(POSTPARK_COMPLETION), line});
        bash.waitForFinished(60000);
        const QString declared = QString::fromUtf8(bash.readAllStandardError());
        QStringList words = linesOf(QString::fromUtf8(bash.readAllStandardOutput()));
        if (bash.exitCode() != 0 || declared != QLatin1String("complete -F _postpark_cli postpark-cli\n"))
            words = QStringList{QStringLiteral("(failed) ") + declared};
        words.sort();
        return words;
    };
    QCOMPARE(completions(QStringLiteral("postpark-cli s")), QStringList({"search", "snapshot"}));
    // Every long option of a command's own help, and none other.
    const QRegularExpression longOption(QStringLiteral("--[a-z][a-z-]*"));
    for (const QString command : {"search", "park", "snapshot", "restore"}) {
        QStringList documented;
        const QString help = runCli({command, QStringLiteral("--help")}).out;
        for (auto it = longOption.globalMatch(help.section(QStringLiteral("オプション:"), 1)); it.hasNext();)
            documented << it.next().captured();
        documented.removeDuplicates();
        documented.sort();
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
    QVERIFY(libraries.contains(QLatin1String("libQt5Core")));
    QVERIFY2(!libraries.contains(QLatin1String("libQt5Gui")), qPrintable(libraries));
    QVERIFY2(!libraries.contains(QLatin1String("libQt5Widgets")), qPrintable(libraries));
}

QTEST_MAIN(TestCli)
#include "tst_cli.moc"
