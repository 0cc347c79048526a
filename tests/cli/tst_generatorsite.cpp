#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

/// A small site of one generator, in the site format postpark reads it in:
/// every post named "keep-…" or "park-…" by what the park does with it, its
/// body holding "MARKER-<name>", found in the built site exactly when the
/// generator publishes the post.
struct GeneratorSite
{
    const char *fixture; // folder in generator-sites
    const char *format;
    const char *generator; // "hugo" or "jekyll"
    const char *posts;     // the folder postpark searches, in the site
};

const GeneratorSite kHugoYaml{"hugo-yaml-draft", "yaml-draft", "hugo", "content"};
// A site of its own: a park that rewrote a line within the quoted title
// would make Hugo refuse to build any of it.
const GeneratorSite kHugoYamlQuotedTitle{"hugo-yaml-draft-quoted-title", "yaml-draft", "hugo", "content"};
const GeneratorSite kHugoToml{"hugo-toml-draft", "toml-draft", "hugo", "content"};
const GeneratorSite kJekyll{"jekyll-yaml-published", "yaml-published", "jekyll", "_posts"};

/// What a row of a site checks.
enum class Check {
    Post,            // a kept post is published after the park, a parked one nowhere
    NoBackups,       // no backup and no journal of the park is published
    RestoredAsBuilt, // the restored site builds to what the start-up site built
};

/// Every file of a built site by its path in it.
using BuiltSite = QMap<QString, QByteArray>;

/// The site built at start-up, after the park and after the restore.
struct SiteBuilds
{
    QString failure; // why the builds could not be made; empty when they were
    QStringList posts;
    BuiltSite startup;
    BuiltSite parked;
    BuiltSite restored;
};

BuiltSite readBuiltSite(const QString &folder)
{
    BuiltSite site;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            site.insert(QDir(folder).relativeFilePath(path), file.readAll());
    }
    return site;
}

bool holdsAnywhere(const BuiltSite &site, const QByteArray &text)
{
    for (const QByteArray &bytes : site) {
        if (bytes.contains(text))
            return true;
    }
    return false;
}

QString markerOf(const QString &post)
{
    return QStringLiteral("MARKER-") + post;
}

/// The case a post's file name names: "2020-01-02-park-plain.md" (Jekyll's
/// dated names) and "park-plain.md" are both "park-plain".
QString postNameOf(const QString &fileName)
{
    QString name = QFileInfo(fileName).completeBaseName();
    const int keep = name.indexOf(QLatin1String("keep-"));
    const int park = name.indexOf(QLatin1String("park-"));
    const int start = keep >= 0 && (park < 0 || keep < park) ? keep : park;
    return start > 0 ? name.mid(start) : name;
}

void copyFolder(const QString &from, const QString &to)
{
    QDirIterator files(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString copy = to + QLatin1Char('/') + QDir(from).relativeFilePath(path);
        QDir().mkpath(QFileInfo(copy).path());
        QFile::copy(path, copy);
    }
}

/// Runs `program` with `arguments`; false, with `failure` saying what it
/// printed, when it could not run or ended with a status above `worstStatus`.
bool run(const QString &program, const QStringList &arguments, int worstStatus, QString &failure)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Jekyll reads the posts in the locale's encoding.
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (process.waitForFinished(300000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() <= worstStatus)
        return true;
    failure = QStringLiteral("%1 %2: %3\n%4")
                  .arg(program, arguments.join(QLatin1Char(' ')))
                  .arg(process.exitCode())
                  .arg(QString::fromUtf8(process.readAll()));
    return false;
}

/// Builds the site at `source` with its generator into `destination`, a new
/// folder, and reads what it built.
bool build(const GeneratorSite &site, const QString &source, const QString &destination, BuiltSite &built,
           QString &failure)
{
    const QStringList arguments =
        QString::fromLatin1(site.generator) == QLatin1String("hugo")
            ? QStringList{"--quiet", "--source", source, "--destination", destination}
            : QStringList{"build", "--safe", "--disable-disk-cache", "--quiet", "--source", source,
                          "--destination", destination};
    if (!run(QString::fromLatin1(site.generator), arguments, 0, failure))
        return false;
    built = readBuiltSite(destination);
    return true;
}

/// Copies the site into `work`, builds it, parks every post but the
/// "keep-…" ones through postpark-cli, builds it, restores it and builds it.
SiteBuilds buildParkRestore(const GeneratorSite &site, const QString &work)
{
    SiteBuilds builds;
    const QString source = work + QStringLiteral("/site");
    copyFolder(QStringLiteral(GENERATOR_SITES "/") + QLatin1String(site.fixture), source);
    const QString posts = source + QLatin1Char('/') + QLatin1String(site.posts);
    const QString snapshot = work + QStringLiteral("/startup.snapshot");
    const QString format = QString::fromLatin1(site.format);

    QStringList parkArguments{"park", posts, "--format", format};
    QDirIterator files(posts, {"*.md"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString post = postNameOf(path);
        builds.posts << post;
        if (post.startsWith(QLatin1String("keep-")))
            parkArguments << QStringLiteral("--keep") << path;
    }
    // A post postpark does not rewrite makes the park end with status 1.
    const bool built =
        build(site, source, work + QStringLiteral("/public-startup"), builds.startup, builds.failure)
        && run(QStringLiteral(POSTPARK_CLI), {"snapshot", posts, "--format", format, "-o", snapshot}, 0, builds.failure)
        && run(QStringLiteral(POSTPARK_CLI), parkArguments, 1, builds.failure)
        && build(site, source, work + QStringLiteral("/public-parked"), builds.parked, builds.failure)
        && run(QStringLiteral(POSTPARK_CLI), {"restore", "--snapshot", snapshot}, 1, builds.failure)
        && build(site, source, work + QStringLiteral("/public-restored"), builds.restored, builds.failure);
    if (!built && builds.failure.isEmpty())
        builds.failure = QStringLiteral("the site could not be built");
    return builds;
}

} // namespace

Q_DECLARE_METATYPE(Check)

// Each site is built by its own generator three times: as it is, after a park
// and after the restore. The generator is the judge of what a park withholds.
class TestGeneratorSite : public QObject
{
    Q_OBJECT

private slots:
    void hugoYamlDraft_data() { addRows(kHugoYaml); }
    void hugoYamlDraft() { check(kHugoYaml); }
    void hugoTomlDraft_data() { addRows(kHugoToml); }
    void hugoTomlDraft() { check(kHugoToml); }
    void jekyllYamlPublished_data() { addRows(kJekyll); }
    void jekyllYamlPublished() { check(kJekyll); }
    void hugoYamlDraftQuotedTitle_data() { addRows(kHugoYamlQuotedTitle); }
    void hugoYamlDraftQuotedTitle() { check(kHugoYamlQuotedTitle); }

private:
    const SiteBuilds &buildsOf(const GeneratorSite &site);
    void addRows(const GeneratorSite &site);
    void check(const GeneratorSite &site);

    QTemporaryDir m_work;
    QHash<QString, SiteBuilds> m_builds; // by fixture, each built once
};

const SiteBuilds &TestGeneratorSite::buildsOf(const GeneratorSite &site)
{
    const QString key = QString::fromLatin1(site.fixture);
    if (!m_builds.contains(key))
        m_builds.insert(key, buildParkRestore(site, m_work.filePath(key)));
    return m_builds[key];
}

void TestGeneratorSite::addRows(const GeneratorSite &site)
{
    QTest::addColumn<Check>("check");
    QTest::addColumn<QString>("post");
    QDirIterator files(QStringLiteral(GENERATOR_SITES "/") + QLatin1String(site.fixture), {"*.md"}, QDir::Files,
                       QDirIterator::Subdirectories);
    QStringList posts;
    while (files.hasNext())
        posts << postNameOf(files.next());
    posts.sort();
    for (const QString &post : qAsConst(posts))
        QTest::newRow(qPrintable(post)) << Check::Post << post;
    QTest::newRow("no backup or journal published") << Check::NoBackups << QString();
    QTest::newRow("restored site builds as at start-up") << Check::RestoredAsBuilt << QString();
}

void TestGeneratorSite::check(const GeneratorSite &site)
{
    QFETCH(Check, check);
    QFETCH(QString, post);
    QVERIFY(m_work.isValid());
    const SiteBuilds &builds = buildsOf(site);
    QVERIFY2(builds.failure.isEmpty(), qPrintable(builds.failure));

    switch (check) {
    case Check::Post: {
        const QByteArray marker = markerOf(post).toUtf8();
        // Kept posts published prove that the layouts render the content.
        const bool kept = post.startsWith(QLatin1String("keep-"));
        QVERIFY2(holdsAnywhere(builds.parked, marker) == kept,
                 kept ? "a kept post is not published after the park" : "a parked post is published after the park");
        break;
    }
    case Check::NoBackups:
        for (const QString &path : builds.parked.keys()) {
            QVERIFY2(!path.contains(QLatin1String(".bak")) && !path.contains(QLatin1String("postpark")),
                     qPrintable(path));
        }
        break;
    case Check::RestoredAsBuilt:
        QCOMPARE(builds.restored.keys(), builds.startup.keys());
        for (auto file = builds.startup.cbegin(); file != builds.startup.cend(); ++file)
            QVERIFY2(builds.restored.value(file.key()) == file.value(), qPrintable(file.key()));
        break;
    }
}

QTEST_GUILESS_MAIN(TestGeneratorSite)
#include "tst_generatorsite.moc"
