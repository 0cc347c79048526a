#include "SearchFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {

constexpr int kSearchTimeoutMs = 300000;

} // namespace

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
    SignalSpool *spool = relay;
    QMetaObject::invokeMethod(
        spool,
        [spool, params] {
            spool->scan(params.paths, params.mask, params.keyword, QString(), QString(), 1, params.flg,
                        params.fnameflg, params.subdir, params.linecount, params.options);
        },
        Qt::QueuedConnection);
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
