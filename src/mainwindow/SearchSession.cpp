/*
 * Runs one background search of a folder for the Markdown posts' category and draft lines, and
 * lets the window poll it. start() tears down any earlier search, builds a SignalSpool relay on a
 * thread of its own, queues its scan, and starts a timer connected to drainDue so that lines can
 * be taken in batches through takeLines(). The relay's finished signal stops the timer and is
 * passed on as finished. abort() only asks the relay to stop, while abortAndWait(), which the
 * destructor also calls, disconnects and tears everything down before it returns. Free helpers
 * format the thread report, the typed folder and the closing lines.
 */
#include "SearchSession.h"

#include <QDir>

#include "SignalSpool.h"

#include <QThread>
#include <QTimer>

// Two alternatives, each anchored at the start of a line.
const QString SearchSession::keyword = QStringLiteral("^categories:|^draft");
const QString SearchSession::fileMask = QStringLiteral("*.md");

namespace {
// Regular expression, whole word, ignore case.
constexpr int searchFlags = 273;
} // namespace

SearchSession::SearchSession(QObject *parent)
    : QObject(parent)
{
}

SearchSession::~SearchSession()
{
    abortAndWait();
}

void SearchSession::start(const QString &folder, bool subdir)
{
    // Tearing down first means a second start never leaves an earlier relay or thread running.
    tearDown();
    stopwatch.start();
    hitFileList.clear();

    // Created without a parent, since Qt cannot move an object that has a parent to another
    // thread.
    relay = new SignalSpool(hitFileList);
    connect(relay, &SignalSpool::finished, this, &SearchSession::relayFinished);
    relayThread = new QThread;
    relayThread->start(QThread::InheritPriority);
    relay->moveToThread(relayThread);
    // Queued, so scan runs in the relay thread's event loop rather than in the caller.
    QMetaObject::invokeMethod(relay, "scan", Qt::QueuedConnection,
                              Q_ARG(QStringList, QStringList{folder}), Q_ARG(QString, fileMask),
                              Q_ARG(QString, keyword), Q_ARG(QString, QString()),
                              Q_ARG(QString, QString()), Q_ARG(int, 1), Q_ARG(int, searchFlags),
                              Q_ARG(bool, true), Q_ARG(bool, subdir), Q_ARG(bool, false));

    drainTimer = new QTimer(this);
    connect(drainTimer, &QTimer::timeout, this, &SearchSession::drainDue);
    drainTimer->start(drainInterval);
}


// The relay and its thread are kept, so counts and any lines left can still be read until the next
// start or destruction.
void SearchSession::relayFinished(bool aborted)
{
    delete drainTimer;
    drainTimer = nullptr;
    emit finished(aborted);
}

void SearchSession::abort()
{
    // Does not wait: the end arrives later through relayFinished.
    if (!relay)
        return;
    relay->abortSearch();
}

void SearchSession::abortAndWait()
{
    if (!relay)
        return;
    // Whoever waits here is going away: an end reported from now on is dropped.
    disconnect(relay, &SignalSpool::finished, this, &SearchSession::relayFinished);
    // Stopping the relay's thread first keeps its slots from running while the
    // relay's destructor aborts the core and waits for the core's threads.
    tearDown();
}

// Order matters: the timer first, then the thread is stopped, and only then is the relay deleted
// on the calling thread. Any part that is already null is skipped.
void SearchSession::tearDown()
{
    delete drainTimer;
    drainTimer = nullptr;
    stopRelayThread();
    delete relay;
    relay = nullptr;
}

void SearchSession::stopRelayThread()
{
    if (!relayThread)
        return;
    relayThread->quit();
    // Blocks until the thread's event loop has returned.
    relayThread->wait();
    delete relayThread;
    relayThread = nullptr;
}

// At most `maximum` lines; the list is empty when no search exists.
QStringList SearchSession::takeLines(int maximum)
{
    QStringList lines;
    if (relay)
        relay->takeResultLines(lines, maximum);
    return lines;
}

QString SearchSession::currentFile() const
{
    return relay ? relay->currentFile() : QString();
}

QMap<int, int> SearchSession::threadCounts() const
{
    return relay ? relay->threadCounts() : QMap<int, int>();
}

int SearchSession::resultFileCount() const
{
    return relay ? relay->resultFileCount() : 0;
}

int SearchSession::hitLineCount() const
{
    return relay ? relay->hitLineCount() : 0;
}

int SearchSession::searchedFileCount() const
{
    return relay ? relay->srchCount() : 0;
}

QStringList SearchSession::readErrors() const
{
    QStringList errors;
    if (relay)
        relay->copyErrors(errors);
    return errors;
}

QString threadReportText(const QMap<int, int> &counts)
{
    QString text = QStringLiteral("スレッド処理数\n");
    // Entries share one line after the heading, each key padded to five digits with zeros: key 42
    // with count 7 gives "  ID : 00042 7   ".
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        text += QStringLiteral("  ID : %1 %2 ").arg(it.key(), 5, 10, QLatin1Char('0')).arg(it.value())
                + QStringLiteral("  ");
    return text;
}

QString normalizedSearchPath(const QString &typed)
{
    QString path = typed;
    // Backslashes are converted first, so "~\docs" also counts as the home folder and becomes home
    // + "/docs/".
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The shell's name for the home folder is what users type first; no
    // folder of that name would be meant relative to where the program started.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path.replace(0, 1, QDir::homePath());
    // The result always ends in one slash: "/tmp" becomes "/tmp/", and "/tmp/" is left as it is.
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QStringList closingLines(bool aborted, int reportedFiles, int searchedFiles, int hitLines,
                         qint64 elapsedMs)
{
    // Elapsed milliseconds are shown as seconds with two decimals, so 1234 gives "1.23". The empty
    // string at the end adds a blank line.
    return {aborted ? QStringLiteral("/////////////////////// 中止しました ///////////////////////////")
                    : QString(49, QLatin1Char('-')),
            QStringLiteral("該当ファイル数 %1 / %2").arg(reportedFiles).arg(searchedFiles),
            QStringLiteral("該当行数 %1").arg(hitLines),
            QStringLiteral("処理時間: %1 秒").arg(double(elapsedMs) / 1000.0, 0, 'f', 2),
            QString()};
}
