/*
 * Drives one TextGrepCore in a QThread of its own and collects what it reports for readers on
 * other threads. `scan` clears the collections, connects the core, moves it to its thread and
 * queues the core's `scan` there. The reports then land in atomics and in lists each guarded by
 * its own mutex, mostly straight from the pool threads. `finished` arrives queued in the spool's
 * thread, is passed on, and then the core and its thread are torn down while the collected results
 * stay.
 */
#include "SignalSpool.h"

#include "ResultText.h"
#include "SearchOptions.h"
#include "TextGrepCore.h"

#include <QThread>

SignalSpool::SignalSpool() = default;

SignalSpool::~SignalSpool()
{
    stopCore();
}

void SignalSpool::scan(const QStringList &pathlist, const QString &mask, const QString &keyword1,
                       const QString &keyword2, const QString &keyword3, int plusline, int flg,
                       bool fnameflg, bool subdir, bool linecount, const SearchOptions &options)
{
    if (core) // one search at a time; only this thread sets the core
        return;
    // Cleared while no core exists, so no reporting slot can race with it.
    clearCollected();

    auto *newCore = new TextGrepCore;
    // Connected before the core moves or is asked to scan, so no report comes before its
    // connection.
    connectCore(newCore);
    auto *newThread = new QThread;
    newThread->start(QThread::InheritPriority);
    newCore->moveToThread(newThread);
    {
        // Both are published under the lock, so `abortSearch` and `stopCore` see either both or
        // neither.
        QMutexLocker lock(&coreMutex);
        core = newCore;
        coreThread = newThread;
    }
    // The core's scan clears any abort given before it: one asked for while
    // the scan was still queued is given again as soon as it has started.
    QMetaObject::invokeMethod(
        newCore,
        [=] {
            // The lambda copies the parameters, so it does not depend on the caller's arguments
            // once `scan` has returned.
            newCore->scan(pathlist, mask, keyword1, keyword2, keyword3, plusline, flg, fnameflg,
                          subdir, linecount, options);
            if (abortWanted.load())
                newCore->abort();
        },
        Qt::QueuedConnection);
}

void SignalSpool::clearCollected()
{
    fileAllTotal = 0;
    fileTotal = 0;
    loadTotal = 0;
    srchTotal = 0;
    {
        QMutexLocker resultLock(&resultMutex);
        resultLines.clear();
        hitLines = 0;
        hitFileList.clear();
        withoutHitsList.clear();
        // Whenever both locks are held, resultMutex is taken first, as in the result slots, so the
        // two never deadlock.
        QMutexLocker countLock(&countMutex);
        resultFiles = 0;
    }
    {
        QMutexLocker lock(&currentFileMutex);
        currentFilePath.clear();
    }
    {
        QMutexLocker lock(&errorMutex);
        errorList.clear();
    }
    {
        QMutexLocker lock(&threadMutex);
        threadTable.clear();
    }
}

void SignalSpool::connectCore(TextGrepCore *newCore)
{
    // Every slot that only appends or counts under its own lock runs directly
    // in the pool thread that reports: a queued event per file and signal
    // would cost more than the search itself. The end of the search (and the
    // line counts, which must reach the relay's thread before it) arrive
    // queued, after every result is in place.
    const auto direct = Qt::DirectConnection;
    connect(newCore, &TextGrepCore::lcntFinished, this, &SignalSpool::lcntFinished);
    connect(newCore, &TextGrepCore::ThreadCount, this, &SignalSpool::slotThreadCount, direct);
    connect(newCore, &TextGrepCore::linecntAt, this, &SignalSpool::linecntAt);
    // `finished` stays queued: `onfinished` deletes the core, whose destructor waits for the pool,
    // and run directly it would wait for the pool thread it runs in.
    connect(newCore, &TextGrepCore::finished, this, &SignalSpool::onfinished);
    connect(newCore, &TextGrepCore::progressFileReport, this, &SignalSpool::progressFileReport, direct);
    // The direct slot frees the list in the emitting thread, as the signal's receiver must.
    connect(newCore, &TextGrepCore::foundAtFile, this, &SignalSpool::showSearchResultFile, direct);
    connect(newCore, &TextGrepCore::foundAtList, this, &SignalSpool::showSearchResultList, direct);
    connect(newCore, &TextGrepCore::progressFileCount, this, &SignalSpool::onFileCount, direct);
    connect(newCore, &TextGrepCore::progressFileAllCount, this, &SignalSpool::onFileAllCount, direct);
    connect(newCore, &TextGrepCore::progressLoadCount, this, &SignalSpool::onLoadCount, direct);
    connect(newCore, &TextGrepCore::progressSrchCount, this, &SignalSpool::onSrchCount, direct);
    connect(newCore, &TextGrepCore::ErrorMsg, this, &SignalSpool::onErrorMsg, direct);
    connect(newCore, &TextGrepCore::WarningMsg, this, &SignalSpool::onWarningMsg, direct);
}

void SignalSpool::stopCore()
{
    TextGrepCore *endedCore;
    QThread *endedThread;
    {
        QMutexLocker lock(&coreMutex);
        // The core is taken out under the lock, so an abort from another thread reaches it before
        // this point or finds none; the long waits below then run without the lock.
        endedCore = core;
        endedThread = coreThread;
        core = nullptr;
        coreThread = nullptr;
    }
    if (endedCore)
        endedCore->abort(); // no-op after the end; stops a search cut short
    if (endedThread) {
        // The core's thread is stopped and joined before the core is deleted from this thread, so
        // nothing runs in the core while it goes.
        endedThread->quit();
        endedThread->wait();
        delete endedThread;
    }
    delete endedCore; // waits for the pool's threads
}

void SignalSpool::abortSearch()
{
    // The flag is set before the core is looked up, so a scan whose core is still queued sees it
    // after its own `scan` and aborts.
    abortWanted.store(true);
    QMutexLocker lock(&coreMutex);
    if (core)
        core->abort();
}

void SignalSpool::onfinished(bool sw)
{
    // stopCore leaves the collected lists alone, so readers told of the end can still take every
    // line.
    emit finished(sw);
    stopCore();
}

void SignalSpool::showSearchResultFile(const QString &filename, ContentDigest content)
{
    const QString fileLine = resulttext::fileLine(filename);
    QMutexLocker resultLock(&resultMutex);
    withoutHitsList.append({filename, content});
    resultLines.append(fileLine);
    QMutexLocker countLock(&countMutex);
    ++resultFiles;
}

void SignalSpool::showSearchResultList(const QString &filename, QStringList *list, ContentDigest content)
{
    // A file with 3 hit lines adds 4 result lines (its file line, then the hits, kept together
    // under one lock so files never interleave), 3 hit lines and 1 result file.
    const QString fileLine = resulttext::fileLine(filename);
    {
        QMutexLocker resultLock(&resultMutex);
        {
            QMutexLocker countLock(&countMutex);
            ++resultFiles;
        }
        hitFileList.append({filename, content});
        resultLines.append(fileLine);
        for (const QString &line : qAsConst(*list))
            resultLines.append(line);
        hitLines += list->size();
    }
    // Freed outside the lock; the slot owns the list once the signal has delivered it.
    delete list;
}

void SignalSpool::progressFileReport(const QString &filename)
{
    QMutexLocker lock(&currentFileMutex);
    currentFilePath = filename;
}

void SignalSpool::onErrorMsg(const QString &errmsg)
{
    QMutexLocker lock(&errorMutex);
    errorList.append(errmsg);
}

void SignalSpool::onWarningMsg(const QString &errmsg)
{
    QMutexLocker lock(&warningMutex);
    warningList.append(errmsg);
}

void SignalSpool::slotThreadCount(int threadid, int cnt)
{
    QMutexLocker lock(&threadMutex);
    // The value replaces that thread's entry rather than adding to it.
    threadTable[threadid] = cnt;
}

void SignalSpool::onFileAllCount(int cnt)
{
    // The counters are atomic and add up the batch sizes the core reports, without a lock.
    fileAllTotal += cnt;
}

void SignalSpool::onFileCount()
{
    ++fileTotal;
}

void SignalSpool::onLoadCount(int cnt)
{
    loadTotal += cnt;
}

void SignalSpool::onSrchCount(int cnt)
{
    srchTotal += cnt;
}

int SignalSpool::hitLineCount() const
{
    QMutexLocker lock(&resultMutex);
    return hitLines;
}

int SignalSpool::resultFileCount() const
{
    QMutexLocker lock(&countMutex);
    return resultFiles;
}

int SignalSpool::pendingLineCount() const
{
    QMutexLocker lock(&resultMutex);
    return resultLines.size();
}

QString SignalSpool::currentFile() const
{
    QMutexLocker lock(&currentFileMutex);
    return currentFilePath;
}

int SignalSpool::takeResultLines(QStringList &target, int maximum)
{
    QMutexLocker lock(&resultMutex);
    // Lines taken are removed, so each line is handed out only once.
    return resultLines.takeFront(target, maximum);
}

int SignalSpool::takeResultLinesUtf8(QByteArray &target, int maximum)
{
    QMutexLocker lock(&resultMutex);
    return resultLines.takeFrontUtf8(target, maximum);
}

int SignalSpool::copyErrors(QStringList &target) const
{
    QMutexLocker lock(&errorMutex);
    // Copied, not drained: each call gets every message so far.
    target += errorList;
    return errorList.size();
}

int SignalSpool::copyWarnings(QStringList &target) const
{
    QMutexLocker lock(&warningMutex);
    target += warningList;
    return warningList.size();
}

QStringList SignalSpool::hitFiles() const
{
    QMutexLocker lock(&resultMutex);
    QStringList paths;
    paths.reserve(hitFileList.size());
    for (const FileContent &file : hitFileList)
        paths.append(file.path);
    return paths;
}

QVector<FileContent> SignalSpool::listedFileContents() const
{
    QMutexLocker lock(&resultMutex);
    // The hit files all come before the files without hits, so the result is in report order only
    // within each group.
    return hitFileList + withoutHitsList;
}

QMap<int, int> SignalSpool::threadCounts() const
{
    QMutexLocker lock(&threadMutex);
    return threadTable;
}
