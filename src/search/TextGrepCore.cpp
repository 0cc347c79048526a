#include "TextGrepCore.h"

#include "ThreadPoolTask.h"

#include <QThread>
#include <QThreadPool>

namespace {

// Flag bits of `scan`.
constexpr int kRegexpFlag = 0x001;
constexpr int kWordFlag = 0x010;
constexpr int kIgnoreCaseFlag = 0x100;

// How often the end of a search is tested for, and how often the last workers
// are looked at once the queues are closed.
constexpr unsigned long kCompletionPollMs = 5;
constexpr unsigned long kWakeIntervalMs = 1;

} // namespace

int TextGrepCore::poolThreadLimit(int idealThreadCount)
{
    return idealThreadCount <= 1 ? 4 : idealThreadCount + 1;
}

TextGrepCore::TextGrepCore(QObject *parent)
    : QObject(parent)
    , pool(new QThreadPool(this))
    , maxThreads(poolThreadLimit(QThread::idealThreadCount()))
{
    qRegisterMetaType<QStringList *>("QStringList*");
    pool->setMaxThreadCount(maxThreads);
}

void TextGrepCore::setThreadLimit(int count)
{
    maxThreads = qMax(2, count);
    pool->setMaxThreadCount(maxThreads);
}

TextGrepCore::~TextGrepCore()
{
    abort();
    // The workers use this object's fields: they must end before those go.
    pool->waitForDone();
}

void TextGrepCore::scan(const QStringList &pathlist, const QString &mask, const QString &keyword1,
                        const QString &keyword2, const QString &keyword3, int plusline, int flg,
                        bool fnameflg, bool subdir, bool linecount, const SearchOptions &options)
{
    abortBlocking();
    dirQueue.reset();
    fileQueue.reset();
    visitedFolders.clear();
    walkEnded = false;

    this->pathlist = pathlist;
    this->mask = mask;
    this->linecount = linecount;
    this->keyword1 = keyword1;
    this->keyword2 = keyword2;
    this->keyword3 = keyword3;
    this->subdir = subdir;
    this->fnameflg = fnameflg;
    this->plusline = plusline;
    regexpMode = flg & kRegexpFlag;
    wordMode = flg & kWordFlag;
    caseSensitivity = (flg & kIgnoreCaseFlag) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // Plain whole-word mode tests words itself; an expression gets boundaries.
    if (wordMode && regexpMode)
        this->keyword1 = QStringLiteral("\\b") + keyword1 + QStringLiteral("\\b");

    tabWidth = options.tabWidth;
    excludedFolders = options.excludedFolders;
    excludedFiles = options.excludedFiles;
    detection = options.detection;
    maxFileSize = options.maxFileSize;

    // The loader starts first so that it always has a thread; the walkers
    // spread over what is left. Once the walk is over the walkers end and the
    // loader spreads over their threads (see `doLoadFile`).
    startTask(loadTask, false, &TextGrepCore::doLoadFile);
    startTask(walkTask, false, &TextGrepCore::doWalkDirs);
    startTask(subWalkTask, true, &TextGrepCore::doWalkSubDirs);
}

void TextGrepCore::startTask(std::unique_ptr<ThreadPoolTask> &task, bool repeat, void (TextGrepCore::*slot)())
{
    task = std::make_unique<ThreadPoolTask>(pool, repeat);
    connect(task.get(), &ThreadPoolTask::start, this, slot, Qt::DirectConnection);
    pool->start(task.get(), 0);
}

void TextGrepCore::abort()
{
    if (abortFlag.exchange(true))
        return;
    // Workers finish the entry in hand and take no more.
    dirQueue.close();
    fileQueue.close();
}

void TextGrepCore::abortBlocking()
{
    abort();
    pool->waitForDone();
    abortFlag.store(false);
}

void TextGrepCore::waitForCompletion()
{
    forever {
        QThread::msleep(kCompletionPollMs);
        if (isAborted())
            return;
        walkUnattendedFolders();
        // Only busy walkers queue folders, so once the folder side is idle the
        // walk is over for good: the walkers end and free their threads.
        if (!walkEnded.load() && dirQueue.isIdle()) {
            walkEnded.store(true);
            dirQueue.close();
        }
        if (walkEnded.load() && fileQueue.isIdle())
            return;
    }
}

void TextGrepCore::endWorkers()
{
    dirQueue.close();
    fileQueue.close();
    // Closed queues let every waiting worker go; those still busy finish their
    // entry first.
    while (pool->activeThreadCount() > 1)
        QThread::msleep(kWakeIntervalMs);
    const bool aborted = isAborted();
    if (linecount)
        emit lcntFinished(aborted);
    else
        emit finished(aborted);
}
