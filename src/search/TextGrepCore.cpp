#include "TextGrepCore.h"

#include "Platform.h"
#include "SearchOptions.h"
#include "ThreadPoolTask.h"

#include <QThread>
#include <QThreadPool>

namespace {

// Flag bits of `scan`.
constexpr int kRegexpFlag = 0x001;
constexpr int kWordFlag = 0x010;
constexpr int kIgnoreCaseFlag = 0x100;

// How often the end of a search is looked for at the latest, and how often the
// last workers are looked at once the queues are closed.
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
    qRegisterMetaType<ContentDigest>();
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
    pipeline.reset();

    this->linecount = linecount;
    this->keyword2 = keyword2;
    this->keyword3 = keyword3;
    this->plusline = plusline;

    WalkOptions walkOptions;
    walkOptions.startPaths = pathlist;
    walkOptions.mask = mask;
    walkOptions.subdir = subdir;
    walkOptions.excludedFolders = options.excludedFolders;
    walkOptions.excludedFiles = options.excludedFiles;
    walkOptions.skipFoldersWithoutPosts = options.skipFoldersWithoutPosts;
    walkOptions.followLinks = options.followLinks;
    walker = std::make_unique<FolderWalker>(pipeline, static_cast<FolderWalker::Report &>(*this),
                                            std::move(walkOptions));

    ScanOptions scanOptions;
    scanOptions.keyword = keyword1;
    scanOptions.regexpMode = flg & kRegexpFlag;
    scanOptions.wordMode = flg & kWordFlag;
    scanOptions.caseSensitivity = (flg & kIgnoreCaseFlag) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // Plain whole-word mode tests words itself; an expression gets boundaries.
    if (scanOptions.wordMode && scanOptions.regexpMode)
        scanOptions.keyword = QStringLiteral("\\b") + keyword1 + QStringLiteral("\\b");
    scanOptions.tabWidth = options.tabWidth;
    scanOptions.detection = options.detection;
    scanOptions.maxFileSize = options.maxFileSize;
    scanOptions.fnameflg = fnameflg;
    scanOptions.linecount = linecount;
    scanner = std::make_unique<FileScanner>(pipeline, static_cast<FileScanner::Report &>(*this),
                                            std::move(scanOptions));

    // The loader starts first so that it always has a thread; the walkers
    // spread over what is left. Once the walk is over the walkers end and the
    // loader spreads over their threads (see `FileScanner::run`).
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
    pipeline.abort();
}

void TextGrepCore::abortBlocking()
{
    abort();
    pool->waitForDone();
    pipeline.abortFlag.store(false);
}

void TextGrepCore::doWalkDirs()
{
    walker->seed();
    waitForCompletion();
    endWorkers();
}

void TextGrepCore::doWalkSubDirs()
{
    walker->walkQueuedFolders();
}

void TextGrepCore::doLoadFile()
{
    scanner->run(*loadTask);
}

void TextGrepCore::waitForCompletion()
{
    forever {
        // Woken as the side it waits for goes idle; the look at least every
        // poll interval finds folders that no walker would take.
        if (pipeline.walkEnded.load())
            pipeline.fileQueue.waitUntilIdle(kCompletionPollMs);
        else
            pipeline.dirQueue.waitUntilIdle(kCompletionPollMs);
        if (pipeline.isAborted())
            return;
        walker->walkUnattendedFolders();
        // Only busy walkers queue folders, so once the folder side is idle the
        // walk is over for good: the walkers end and free their threads.
        if (!pipeline.walkEnded.load() && pipeline.dirQueue.isIdle()) {
            pipeline.walkEnded.store(true);
            pipeline.dirQueue.close();
        }
        if (pipeline.walkEnded.load() && pipeline.fileQueue.isIdle())
            return;
    }
}

void TextGrepCore::endWorkers()
{
    pipeline.dirQueue.close();
    pipeline.fileQueue.close();
    // Closed queues let every waiting worker go; those still busy finish their
    // entry first.
    while (pool->activeThreadCount() > 1)
        QThread::msleep(kWakeIntervalMs);
    const bool aborted = pipeline.isAborted();
    if (linecount)
        emit lcntFinished(aborted);
    else
        emit finished(aborted);
}

void TextGrepCore::listRead(int entries)
{
    emit progressFileAllCount(entries);
}

void TextGrepCore::startEntryHandled()
{
    emit progressFileCount();
}

void TextGrepCore::walkReached(const QString &path)
{
    emit progressFileReport(path);
}

void TextGrepCore::listedFileQueued()
{
    emit progressLoadCount(1);
}

void TextGrepCore::entriesListed(int entries)
{
    emit ThreadCount(platform::currentThreadNumber(), entries);
}

void TextGrepCore::walkError(const QString &message)
{
    emit ErrorMsg(message);
}

void TextGrepCore::walkWarning(const QString &message)
{
    emit WarningMsg(message);
}

void TextGrepCore::filesTaken(int count)
{
    emit progressLoadCount(count);
}

void TextGrepCore::filesMatched(int count, int total, const QString &latestFile)
{
    emit ThreadCount(platform::currentThreadNumber(), total);
    emit progressSrchCount(count);
    emit progressFileReport(latestFile);
}

void TextGrepCore::hitsFound(const QString &path, QStringList lines, ContentDigest content)
{
    emit foundAtList(path, new QStringList(std::move(lines)), content);
}

void TextGrepCore::fileWithoutHits(const QString &path, ContentDigest content)
{
    emit foundAtFile(path, content);
}

void TextGrepCore::linesCounted(const QString &path, int lines)
{
    emit linecntAt(path, lines);
}

void TextGrepCore::scanError(const QString &message)
{
    emit ErrorMsg(message);
}
