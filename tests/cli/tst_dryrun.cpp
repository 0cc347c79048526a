#include "DraftFixture.h"
#include "SiteFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

/// What one run of the command line printed.
struct CliRun
{
    int exitCode = -1;
    QStringList out;
    QStringList err;
};

/// The lines of `bytes`, sorted: the search lists posts in the order its
/// threads finish them.
QStringList sortedLines(const QByteArray &bytes)
{
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

/// Runs postpark-cli with `arguments`, held to file permissions as any user
/// is: root, who may write in any folder, runs it without the capabilities
/// that let it.
CliRun runCli(const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(QDir::tempPath());
    if (::geteuid() == 0)
        process.start(QStringLiteral("setpriv"), QStringList{"--bounding-set=-dac_override,-dac_read_search",
                                                             QStringLiteral(POSTPARK_CLI)}
                                                     + arguments);
    else
        process.start(QStringLiteral(POSTPARK_CLI), arguments);
    CliRun run;
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = sortedLines(process.readAllStandardOutput());
    run.err = sortedLines(process.readAllStandardError());
    return run;
}

} // namespace

// What `park --dry-run` tells, against what the park then does, on a site
// where some posts cannot be rewritten.
class TestDryRun : public QObject
{
    Q_OBJECT

private slots:
    void dryRunTellsWhatTheParkDoesInAReadOnlyFolder();
};

void TestDryRun::dryRunTellsWhatTheParkDoesInAReadOnlyFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString site = dir.filePath(QStringLiteral("site"));
    QString why;
    QVERIFY2(generateSite(site, {"--files", "300", "--seed", "11"}, why), qPrintable(why));
    // The folder of one post with hits is made read-only: its posts cannot be rewritten.
    QString locked;
    for (const ManifestEntry &post : readManifest(site)) {
        const QString folder = QFileInfo(post.path).path();
        if (!post.hitLines.isEmpty() && folder != site) {
            locked = folder;
            break;
        }
    }
    QVERIFY(!locked.isEmpty());
    QVERIFY(::chmod(QFile::encodeName(locked).constData(), 0555) == 0);
    const QMap<QString, QByteArray> before = fixture::treeOf(site);

    const QStringList park{QStringLiteral("park"), site, QStringLiteral("--keep-none")};
    const CliRun dry = runCli(park + QStringList{QStringLiteral("--dry-run")});
    QCOMPARE(fixture::differences(fixture::treeOf(site), before), QStringList());
    const CliRun real = runCli(park);

    QCOMPARE(dry.exitCode, 1);
    QCOMPARE(real.exitCode, dry.exitCode);
    QCOMPARE(dry.out, real.out);
    QStringList told = dry.err;
    QVERIFY(told.removeAll(QStringLiteral("（--dry-run のため、何も書き換えていません）")) == 1);
    QCOMPARE(told, real.err);
    const QStringList leftAlone = told.filter(QStringLiteral("書き込めません\t") + locked + QLatin1Char('/'));
    QVERIFY2(!leftAlone.isEmpty(), qPrintable(told.join(QLatin1Char('\n'))));

    // The folder's posts are as they were; the others were rewritten.
    const QMap<QString, QByteArray> after = fixture::treeOf(site);
    const QString lockedPrefix = QDir(site).relativeFilePath(locked) + QLatin1Char('/');
    bool othersRewritten = false;
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (it.key().startsWith(lockedPrefix))
            QCOMPARE(after.value(it.key()), it.value());
        else
            othersRewritten = othersRewritten || after.value(it.key()) != it.value();
    }
    QVERIFY(othersRewritten);
    QVERIFY(::chmod(QFile::encodeName(locked).constData(), 0755) == 0);
}

QTEST_GUILESS_MAIN(TestDryRun)
#include "tst_dryrun.moc"
