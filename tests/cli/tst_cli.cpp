#include "AppConfig.h"
#include "DraftFixture.h"
#include "GrepEditor.h"
#include "MainWindow.h"
#include "ResultText.h"
#include "SiteFixture.h"
#include "Version.h"
#include "WindowTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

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

/// Runs postpark-cli with `arguments`, as from a terminal without a desktop:
/// no display, no platform for windows.
CliRun runCli(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    process.setProcessEnvironment(environment);
    process.start(g_cli, arguments);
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
    void parkEqualsTheWindowsParkByteForByte();
    void dryRunTellsTheSameAndChangesNothing();
    void snapshotParksRestoreGiveTheTreeBackByteForByte();
    void olderSnapshotFileRestoresTheDraftLines();
    void exitStatusesAndMessages_data();
    void exitStatusesAndMessages();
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

    const CliRun run = runCli({QStringLiteral("search"), site});
    QCOMPARE(run.exitCode, 0);
    const ResultPane printed = readResultLines(linesOf(run.out));
    QVERIFY2(printed.wellFormed && printed.tail.isEmpty(), "standard output holds only result lines");
    // The files come in the order the search's threads finish them; each
    // file's lines in its own order.
    QCOMPARE(printed.hitsByFile, pane.hitsByFile);
    QCOMPARE(linesOf(run.err), paneErrors);
    QVERIFY(!paneErrors.isEmpty());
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
    QStringList told = linesOf(dry.out);
    QStringList done = linesOf(real.out);
    QVERIFY(told.size() > 100);
    told.sort();
    done.sort();
    QCOMPARE(told, done);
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
    // Named in the order of the snapshot, which is the search's.
    QStringList named = linesOf(restore.err);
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
    // The file as earlier versions wrote it: state and path only.
    QByteArray older;
    for (const QByteArray &line : fixture::contentOf(snapshot).split('\n')) {
        if (!line.isEmpty())
            older += (line.startsWith('#') ? line : line.left(line.lastIndexOf('\t'))) + '\n';
    }
    QVERIFY(fixture::writeFile(snapshot, older));

    QCOMPARE(runCli({QStringLiteral("park"), site}).exitCode, 0);
    QVERIFY(searchedStates() != start);
    const CliRun restore = runCli({QStringLiteral("restore"), QStringLiteral("--snapshot"), snapshot});
    QCOMPARE(restore.exitCode, 0);
    QVERIFY(restore.err.isEmpty());
    QVERIFY(restore.out.contains(QStringLiteral("draft:\t")));
    QVERIFY(!restore.out.contains(QStringLiteral("起動時の内容")));
    QCOMPARE(searchedStates(), start);
}

void TestCli::exitStatusesAndMessages_data()
{
    QTest::addColumn<QStringList>("arguments"); // "SITE" stands for a folder with one post of each kind
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");  // what standard output starts with; empty: nothing
    QTest::addColumn<QString>("err");  // what standard error holds; empty: nothing
    QTest::addColumn<bool>("written"); // whether a file of the folder changed

    QTest::newRow("search finds posts") << QStringList{"search", "SITE"} << 0 << "::" << "" << false;
    QTest::newRow("search of a folder without posts")
        << QStringList{"search", "SITE/empty"} << 1 << "" << "" << false;
    QTest::newRow("search of a folder whose post lies below it")
        << QStringList{"search", "SITE/below"} << 0 << "::SITE/below/sub/deep.md\n" << "" << false;
    QTest::newRow("the same search without subfolders")
        << QStringList{"search", "--no-subdirs", "SITE/below"} << 1 << "" << "" << false;
    QTest::newRow("search of a missing folder")
        << QStringList{"search", "SITE/missing"} << 2 << "" << "フォルダがありません: SITE/missing" << false;
    QTest::newRow("an option no command knows")
        << QStringList{"search", "--fast", "SITE"} << 2 << "" << "知らないオプションです: --fast" << false;
    QTest::newRow("an option of another command")
        << QStringList{"search", "--dry-run", "SITE"} << 2 << "" << "search では --dry-run は使えません" << false;
    QTest::newRow("no command") << QStringList{} << 2 << "" << "コマンド" << false;
    QTest::newRow("park of a missing folder")
        << QStringList{"park", "SITE/missing"} << 2 << "" << "フォルダがありません" << false;
    QTest::newRow("a kept path that names no post")
        << QStringList{"park", "SITE", "--keep", "SITE/drafted.md", "--keep", "SITE/typo.md"} << 2 << ""
        << "どの記事とも一致しません。何も書き換えていません。\n  SITE/typo.md" << false;
    QTest::newRow("park with a post left alone")
        << QStringList{"park", "SITE"} << 1 << "draft 行を削除\t"
        << "文字コードを保てないため書き換えません\tSITE/mixed.md" << true;
    QTest::newRow("restore from a missing snapshot")
        << QStringList{"restore", "--snapshot", "SITE/none.tsv"} << 2 << ""
        << "スナップショットファイルを読めません: SITE/none.tsv" << false;
    QTest::newRow("restore from a file that is no snapshot")
        << QStringList{"restore", "--snapshot", "SITE/drafted.md"} << 2 << "" << "SITE/drafted.md の 1 行目を読めません"
        << false;
    QTest::newRow("version") << QStringList{"--version"} << 0 << "postpark-cli " POSTPARK_VERSION "\n" << "" << false;
    QTest::newRow("help") << QStringList{"--help"} << 0 << "使い方: postpark-cli" << "" << false;
}

void TestCli::exitStatusesAndMessages()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(bool, written);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString site = dir.path();
    QVERIFY(fixture::writeFile(site + QStringLiteral("/drafted.md"), "---\ndraft: true\n---\n"));
    // UTF-8 and EUC-JP in one post: no encoding reads it whole.
    QVERIFY(fixture::writeFile(site + QStringLiteral("/mixed.md"), "---\ndraft:\n\xE6\x97\xA5 \xC6\xFC\n"));
    QVERIFY(QDir().mkpath(site + QStringLiteral("/empty")));
    QVERIFY(QDir().mkpath(site + QStringLiteral("/below/sub")));
    QVERIFY(fixture::writeFile(site + QStringLiteral("/below/sub/deep.md"), "---\ndraft: true\n---\n"));
    const QMap<QString, QByteArray> before = stampsOf(site);

    arguments.replaceInStrings(QStringLiteral("SITE"), site);
    const CliRun run = runCli(arguments);
    QCOMPARE(run.exitCode, exitCode);
    out.replace(QStringLiteral("SITE"), site);
    err.replace(QStringLiteral("SITE"), site);
    QVERIFY2(out.isEmpty() ? run.out.isEmpty() : run.out.startsWith(out), qPrintable(run.out));
    QVERIFY2(err.isEmpty() ? run.err.isEmpty() : run.err.contains(err), qPrintable(run.err));
    QCOMPARE(fixture::differences(stampsOf(site), before).isEmpty(), !written);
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
