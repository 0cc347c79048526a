#include "SearchFixture.h"

#include "AppConfig.h"
#include "DraftSession.h"
#include "ResultText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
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
        if (resulttext::isFileLine(line)) {
            current = resulttext::pathOfFileLine(line);
            if (files.contains(current) && duplicates)
                duplicates->append(current);
            files[current];
        } else {
            files[current].append(line);
        }
    }
    return files;
}

QList<DraftRecord> draftRecordsOf(const QStringList &resultLines)
{
    DraftSession drafts;
    drafts.addResultLines(resultLines);
    return drafts.latestRecords();
}
