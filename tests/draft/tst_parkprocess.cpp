#include "DraftFixture.h"
#include "FrontMatter.h"
#include "FrontMatterRewrite.h"
#include "SiteFixture.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>

#include <sys/resource.h>

using fixture::contentOf;

namespace {

// The park driver, which runs the park command's batch over a list of posts.
const QString kParkbench = QStringLiteral(POSTPARK_PARKBENCH);

// A park started with a limit on the size of the files it writes, and with
// the signal that limit raises at its default, as a shell's `ulimit -f` leaves
// a program.
class SizeLimitedProcess : public QProcess
{
public:
    explicit SizeLimitedProcess(rlim_t bytes)
        : m_bytes(bytes)
    {
    }

protected:
    void setupChildProcess() override
    {
        const rlimit limit{m_bytes, m_bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_DFL);
    }

private:
    rlim_t m_bytes;
};

// Writes the paths of `posts` into a list for the park driver.
bool writeList(const QString &list, const QStringList &posts)
{
    QFile file(list);
    return file.open(QIODevice::WriteOnly) && file.write((posts.join('\n') + '\n').toUtf8()) > 0;
}

// The files under `folder` whose names mark them as this program's temporaries.
QStringList temporariesUnder(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, {".postpark.*"}, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

QString firstBackupOf(const QString &post)
{
    const QFileInfo info(post);
    return info.path() + QStringLiteral("/bak/") + info.fileName() + QStringLiteral(".bak.1");
}

} // namespace

// The park as a separate program, as a user runs it: killed at any moment,
// or held to a size limit on the files it writes.
class TestParkProcess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void killedParkLeavesEveryPostWholeAndBackedUp();
    void sizeLimitFailsThePostNotTheProgram();
};

void TestParkProcess::initTestCase()
{
    QVERIFY2(QFileInfo(kParkbench).isExecutable(), qPrintable(kParkbench));
}

void TestParkProcess::killedParkLeavesEveryPostWholeAndBackedUp()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString site = dir.filePath("site");
    const QString reference = dir.filePath("reference");
    QString why;
    const QStringList generator = {"--files", "3000", "--seed", "11", "--only-utf8"};
    QVERIFY2(generateSite(site, generator, why), qPrintable(why));
    QVERIFY2(generateSite(reference, generator, why), qPrintable(why));
    const QList<ManifestEntry> posts = readManifest(site);
    QVERIFY(posts.size() > 2000);

    // Each post as it was, and as one and as two parks that ran to their end
    // leave it (a post without a final line break gains one with each of the
    // first two; a third changes nothing), from the same site parked here
    // without interruption; its time sets the span of the kills.
    QStringList paths;
    QHash<QString, QByteArray> original;
    QHash<QString, QSet<QByteArray>> parked;
    QElapsedTimer clock;
    clock.start();
    for (const ManifestEntry &post : posts) {
        paths << post.path;
        original.insert(post.path, contentOf(post.path));
        const QString twin = reference + QLatin1Char('/') + post.relativePath;
        QCOMPARE(contentOf(twin), original.value(post.path));
        rewriteFrontMatter(twin, Park, fixture::kDefaultDetection);
        parked[post.path].insert(contentOf(twin));
    }
    const int span = int(clock.elapsed()) + 200; // the driver's start included
    for (const ManifestEntry &post : posts) {
        const QString twin = reference + QLatin1Char('/') + post.relativePath;
        rewriteFrontMatter(twin, Park, fixture::kDefaultDetection);
        parked[post.path].insert(contentOf(twin));
        const QByteArray twice = contentOf(twin);
        rewriteFrontMatter(twin, Park, fixture::kDefaultDetection);
        QCOMPARE(contentOf(twin), twice);
    }
    const QString list = dir.filePath("list");
    QVERIFY(writeList(list, paths));

    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("kill moments from seed %u, within %d ms", seed, span);
    QRandomGenerator random(seed);
    constexpr int kKills = 12;
    for (int kill = 0; kill < kKills; ++kill) {
        QProcess park;
        park.start(kParkbench, {list});
        QVERIFY(park.waitForStarted());
        QThread::msleep(random.bounded(span)); // the moment is the point: no event to wait for
        ::kill(pid_t(park.processId()), SIGKILL);
        QVERIFY(park.waitForFinished());

        for (const QString &path : paths) {
            const QByteArray now = contentOf(path);
            QVERIFY2(now == original.value(path) || parked.value(path).contains(now), qPrintable(path));
            // A post's first backup is of its original: every later one is
            // made from a post that was already parked.
            if (now != original.value(path))
                QVERIFY2(contentOf(firstBackupOf(path)) == original.value(path), qPrintable(path));
        }
    }

    QProcess park;
    park.start(kParkbench, {list});
    QVERIFY(park.waitForFinished(600000));
    QCOMPARE(park.exitStatus(), QProcess::NormalExit);
    QVERIFY(park.readAllStandardOutput().contains(" failures=0 "));
    for (const QString &path : paths) {
        const QByteArray now = contentOf(path);
        QVERIFY2(parked.value(path).contains(now), qPrintable(path));
        // A post the park changed keeps its original as its first backup; one
        // it left as it was (no front matter, say) gets none.
        if (now != original.value(path))
            QVERIFY2(contentOf(firstBackupOf(path)) == original.value(path), qPrintable(path));
        else
            QVERIFY2(!QFile::exists(firstBackupOf(path)), qPrintable(path));
    }
    // Every backup the parks made is whole: the post's original or a parked form.
    QDirIterator backups(site, {"*.bak.*"}, QDir::Files, QDirIterator::Subdirectories);
    while (backups.hasNext()) {
        const QFileInfo backup(backups.next());
        const QString name = backup.fileName();
        const QString post = backup.path().chopped(3) + name.left(name.lastIndexOf(QLatin1String(".bak.")));
        if (!original.contains(post))
            continue; // one the generator made, of a file that is no post
        const QByteArray kept = contentOf(backup.filePath());
        QVERIFY2(kept == original.value(post) || parked.value(post).contains(kept), qPrintable(backup.filePath()));
    }
    QCOMPARE(temporariesUnder(site), QStringList());
}

void TestParkProcess::sizeLimitFailsThePostNotTheProgram()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString large = dir.filePath("large.md");
    const QString small = dir.filePath("small.md");
    const QByteArray largeBefore = "---\ndraft:\n" + QByteArray(64 * 1024, 'x') + "\n";
    QVERIFY(fixture::writeFile(large, largeBefore));
    QVERIFY(fixture::writeFile(small, "---\ndraft:\n"));
    const QString list = dir.filePath("list");
    QVERIFY(writeList(list, {large, small}));

    SizeLimitedProcess park(16 * 1024);
    park.start(kParkbench, {list});
    QVERIFY(park.waitForFinished(60000));

    QCOMPARE(park.exitStatus(), QProcess::NormalExit);
    const QString output = QString::fromUtf8(park.readAllStandardOutput());
    QVERIFY2(output.contains(QStringLiteral("%1（書き込めません）").arg(large)), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("RESULT files=2 failures=1 ")), qPrintable(output));
    QCOMPARE(contentOf(large), largeBefore);
    QCOMPARE(contentOf(small), QByteArray("---\ndraft:park\n\n"));
    QCOMPARE(fixture::entriesOf(dir.path()), QStringList({"bak", "large.md", "list", "small.md"}));
}

QTEST_GUILESS_MAIN(TestParkProcess)
#include "tst_parkprocess.moc"
