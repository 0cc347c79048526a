/*
 * Runs one search at a time for the window through a ThreadedRelay and forwards what its spool
 * collected. `start` drops any earlier relay, connects the spool's end before the scan begins and
 * starts a timer that emits `drainDue`. The end stops that timer but keeps the relay, so the
 * closing figures and leftover lines can still be read. Every accessor returns an empty value or
 * zero while there is no relay.
 */
#include "SearchSession.h"

#include "ScanRequest.h"
#include "SearchOptions.h"
#include "SignalSpool.h"
#include "ThreadedRelay.h"

#include <QDir>
#include <QTimer>


SearchSession::SearchSession(QObject *parent)
    : QObject(parent)
{
}

SearchSession::~SearchSession()
{
    // Waiting here, not just aborting, keeps the relay's threads from outliving this object.
    abortAndWait();
}

void SearchSession::start(const QString &folder, bool subdir, const SearchOptions &options,
                          const QString &expression)
{
    tearDown();
    stopwatch.start();

    ScanRequest request;
    request.pathlist = QStringList{folder};
    request.subdir = subdir;
    request.keyword1 = expression;
    relay = std::make_unique<ThreadedRelay>();
    // Connected before `scan`, so an end reported at once is not missed.
    connect(relay->spool(), &SignalSpool::finished, this, &SearchSession::relayFinished);
    relay->scan(request, options);

    drainTimer = new QTimer(this);
    connect(drainTimer, &QTimer::timeout, this, &SearchSession::drainDue);
    drainTimer->start(drainInterval);
}

void SearchSession::relayFinished(bool aborted)
{
    // Deleting the timer before emitting means no `drainDue` follows `finished`; the relay stays,
    // so the lines not yet taken and the counts stay readable.
    delete drainTimer;
    drainTimer = nullptr;
    emit finished(aborted);
}

void SearchSession::abort()
{
    if (!relay)
        return;
    relay->spool()->abortSearch();
}

void SearchSession::abortAndWait()
{
    if (!relay)
        return;
    // Whoever waits here is going away: an end reported from now on is dropped.
    disconnect(relay->spool(), &SignalSpool::finished, this, &SearchSession::relayFinished);
    // Stopping the relay's thread first keeps its slots from running while the
    // relay's destructor aborts the core and waits for the core's threads.
    tearDown();
}

void SearchSession::tearDown()
{
    // Deleting a null timer or resetting an empty relay does nothing, so tearDown may run twice in
    // a row.
    delete drainTimer;
    drainTimer = nullptr;
    relay.reset();
}

QStringList SearchSession::takeLines(int maximum)
{
    QStringList lines;
    if (relay)
        relay->spool()->takeResultLines(lines, maximum);
    return lines;
}

void SearchSession::takeAllLines(const std::function<void(const QStringList &)> &take)
{
    constexpr int kLinesPerSlice = 800;
    // The loop ends at the first empty slice: 2000 queued lines come as 800, 800 and 400. Lines
    // queued meanwhile are taken too.
    for (QStringList slice = takeLines(kLinesPerSlice); !slice.isEmpty(); slice = takeLines(kLinesPerSlice))
        take(slice);
}

QByteArray SearchSession::takeAllLinesUtf8()
{
    QByteArray lines;
    // A maximum of 0 takes every line.
    if (relay)
        relay->spool()->takeResultLinesUtf8(lines, 0);
    return lines;
}

QString SearchSession::currentFile() const
{
    return relay ? relay->spool()->currentFile() : QString();
}

QMap<int, int> SearchSession::threadCounts() const
{
    return relay ? relay->spool()->threadCounts() : QMap<int, int>();
}

int SearchSession::resultFileCount() const
{
    return relay ? relay->spool()->resultFileCount() : 0;
}

int SearchSession::hitLineCount() const
{
    return relay ? relay->spool()->hitLineCount() : 0;
}

int SearchSession::searchedFileCount() const
{
    return relay ? relay->spool()->srchCount() : 0;
}

QStringList SearchSession::readErrors() const
{
    QStringList errors;
    if (relay)
        relay->spool()->copyErrors(errors);
    return errors;
}

QStringList SearchSession::walkWarnings() const
{
    QStringList warnings;
    if (relay)
        relay->spool()->copyWarnings(warnings);
    return warnings;
}

QVector<FileContent> SearchSession::listedFileContents() const
{
    return relay ? relay->spool()->listedFileContents() : QVector<FileContent>();
}

QString normalizedSearchPath(const QString &typed)
{
    QString path = typed;
    // Example: "C:\work\src" becomes "C:/work/src/", and "~/notes" becomes the home folder
    // followed by "/notes/".
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The shell's name for the home folder is what users type first; no
    // folder of that name would be meant relative to where the program started.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path.replace(0, 1, QDir::homePath());
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}
