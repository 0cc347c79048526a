#include "SearchFixture.h"

#include "AppConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

namespace {

constexpr int kSearchTimeoutMs = 300000;

} // namespace

void useDefaultSearchSettings()
{
    // A folder without a settings file gives every setting its default.
    const QTemporaryDir noSettings;
    AppConfig::instance().load(noSettings.path() + QLatin1Char('/'));
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(bytes);
}

SearchRun::SearchRun()
    : relay(new SignalSpool(hitFiles))
    , finishedSpy(this, &SearchRun::finished)
    , relayThread(new QThread)
{
    connect(relay, &SignalSpool::finished, this, &SearchRun::finished);
    relayThread->start();
    relay->moveToThread(relayThread);
}

SearchRun::~SearchRun()
{
    tearDown();
}

void SearchRun::start(const SearchParams &params)
{
    QMetaObject::invokeMethod(relay, "scan", Qt::QueuedConnection,
                              Q_ARG(QStringList, params.paths), Q_ARG(QString, params.mask),
                              Q_ARG(QString, params.keyword), Q_ARG(QString, QString()),
                              Q_ARG(QString, QString()), Q_ARG(int, 1), Q_ARG(int, params.flg),
                              Q_ARG(bool, params.fnameflg), Q_ARG(bool, params.subdir),
                              Q_ARG(bool, params.linecount));
}

bool SearchRun::waitFinished()
{
    return !finishedSpy.isEmpty() || finishedSpy.wait(kSearchTimeoutMs);
}

void SearchRun::tearDown()
{
    if (!relayThread)
        return;
    relayThread->quit();
    relayThread->wait();
    delete relayThread;
    relayThread = nullptr;
    delete relay;
    relay = nullptr;
}

QStringList searchLines(const SearchParams &params, QStringList *errors, QStringList *warnings)
{
    SearchRun run;
    run.start(params);
    if (!run.waitFinished())
        qFatal("search did not finish");
    QStringList lines;
    run.relay->takeResultLines(lines, 0);
    if (errors)
        run.relay->copyErrors(*errors);
    if (warnings)
        run.relay->copyWarnings(*warnings);
    return lines;
}

QMap<QString, QStringList> linesByFile(const QStringList &resultLines, QStringList *duplicates)
{
    QMap<QString, QStringList> files;
    QString current;
    for (const QString &line : resultLines) {
        if (line.startsWith(QLatin1String("::"))) {
            current = line.mid(2);
            if (files.contains(current) && duplicates)
                duplicates->append(current);
            files[current];
        } else {
            files[current].append(line);
        }
    }
    return files;
}

QString siteGenerator(QString &why)
{
    const QString shared = qEnvironmentVariable("POSTPARK_SHARED_DIR");
    const QString script = shared + QStringLiteral("/tools/gen_site.py");
    if (shared.isEmpty() || !QFileInfo::exists(script)) {
        why = QStringLiteral("site generator not found (POSTPARK_SHARED_DIR=%1)").arg(shared);
        return QString();
    }
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty()) {
        why = QStringLiteral("python3 not found");
        return QString();
    }
    return script;
}

bool generateSite(const QString &dir, const QStringList &extraArgs, QString &why)
{
    const QString script = siteGenerator(why);
    if (script.isEmpty())
        return false;
    QProcess process;
    process.start(QStringLiteral("python3"), QStringList{script, dir} + extraArgs);
    if (!process.waitForFinished(kSearchTimeoutMs) || process.exitCode() != 0) {
        why = QStringLiteral("site generator failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
        return false;
    }
    return true;
}

QList<ManifestEntry> readManifest(const QString &dir)
{
    QList<ManifestEntry> entries;
    QFile file(dir + QStringLiteral("/manifest.tsv"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entries;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    in.readLine(); // column names
    while (!in.atEnd()) {
        const QStringList columns = in.readLine().split(QLatin1Char('\t'));
        if (columns.size() < 6)
            continue;
        ManifestEntry entry;
        entry.path = dir + QLatin1Char('/') + columns.at(0);
        entry.encoding = columns.at(1);
        entry.draftState = columns.at(4);
        for (const QString &number : columns.at(5).split(QLatin1Char(','), Qt::SkipEmptyParts))
            entry.hitLines.append(number.toInt());
        entries.append(entry);
    }
    return entries;
}
