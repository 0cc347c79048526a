#pragma once

#include "SearchOptions.h"
#include "VisitedFolders.h"
#include "WorkQueue.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

namespace platform {
class FolderHandle;
class OpenFolder;
}

/// What a loader has done since it last reported its progress.
struct LoaderProgress
{
    int loaded = 0;        // files taken
    int searched = 0;      // files matched
    int searchedTotal = 0; // files matched since the loader started
    QString latestFile;    // the latest file matched
};

class FileMask;
class LineMatcher;
struct WalkerState;
class QThreadPool;
class ThreadPoolTask;

/// A folder waiting to be walked, with the mask its files are tested against.
struct QueuedFolder
{
    QString path; // ends in "/"
    QString mask;
};

/// A file waiting to be loaded, with the folder it is in when the walk could
/// keep that open: the file is then opened relative to it, by its name.
struct QueuedFile
{
    QString path;
    std::shared_ptr<const platform::FolderHandle> folder;
    QString name;
};

/// The search engine: walks folders, loads every file that passes the mask and
/// reports the lines that match, all on a thread pool of its own.
///
/// Three tasks share the work: one seeds the folders and then waits for the
/// end of the search, walkers list folders, loaders decode and match files.
/// Folders and files pass between them through two work queues. Every signal is
/// emitted from a pool thread. `scan` must run in the core's own thread;
/// `abort` may be called from any thread.
class TextGrepCore : public QObject
{
    Q_OBJECT
public:
    explicit TextGrepCore(QObject *parent = nullptr);
    /// Aborts a running search and waits for its threads.
    ~TextGrepCore() override;

    /// The most threads the pool runs at once on a machine with the given
    /// ideal thread count: one more, but 4 on a single processor.
    static int poolThreadLimit(int idealThreadCount);
    /// Sets the most threads the pool runs at once (at least 2) in place of
    /// the limit for this machine; only while no search runs.
    void setThreadLimit(int count);

signals:
    void progressReport(int filecount, qulonglong totalchars, qulonglong totalCompressedChars);
    void progressFileReport(const QString &filename);
    /// A searched file without any hit (only when file names are wanted).
    void foundAtFile(const QString &filename);
    /// The hit lines of one file; the receiver owns and frees `list`.
    void foundAtList(const QString &filename, QStringList *list);
    /// The search has ended, after every worker; true when it was aborted.
    void finished(bool aborted);
    void linecntAt(const QString &filename, int linecnt);
    void lcntFinished(bool aborted);
    /// `count` more files taken for loading.
    void progressLoadCount(int count);
    void progressFileCount();
    void progressFileAllCount(int count);
    /// `count` more files matched.
    void progressSrchCount(int count);
    /// The system id of a worker thread and how many entries it has handled.
    void ThreadCount(int threadId, int count);
    /// A file or folder that could not be searched, with the reason.
    void ErrorMsg(const QString &message);
    void WarningMsg(const QString &message);

public slots:
    /// Starts a search over `pathlist` (folders; or, when the first path starts
    /// with "@", an INI file listing files and folders). Files pass `mask`;
    /// `flg` bit 0x001 makes `keyword1` a regular expression, 0x010 asks for
    /// whole words, 0x100 ignores case. `fnameflg` reports files without hits
    /// too; `linecount` counts lines instead of matching. `keyword2`,
    /// `keyword3` and `plusline` are kept but take no part. `options` are the
    /// settings the search reads. A search that is still running is aborted
    /// first.
    void scan(const QStringList &pathlist, const QString &mask, const QString &keyword1,
              const QString &keyword2, const QString &keyword3, int plusline, int flg,
              bool fnameflg, bool subdir, bool linecount, const SearchOptions &options);
    /// Asks the running search to stop; returns at once.
    void abort();
    /// Aborts and waits until every worker has ended.
    void abortBlocking();

protected slots:
    void doLoadFile();
    void doWalkDirs();
    void doWalkSubDirs();

private:
    bool isAborted() const { return abortFlag.load(std::memory_order_relaxed); }
    void startTask(std::unique_ptr<ThreadPoolTask> &task, bool repeat, void (TextGrepCore::*slot)());

    // The walk (TextGrepWalk.cpp).
    void seedStartPaths();
    void seedFromList();
    void walkQueuedFolder(const QueuedFolder &folder, WalkerState &walker);
    void walkUnattendedFolders();
    void walkFolder(const QueuedFolder &folder, const FileMask &fileMask, int &listedEntries);
    void queueFolder(const QString &path, const QString &mask, const QString &shownPath);
    std::shared_ptr<const platform::FolderHandle> keepOpen(const platform::OpenFolder &folder);

    // The end of a search.
    void waitForCompletion();
    void endWorkers();

    // Loading and matching (TextGrepLoad.cpp).
    void loadFile(const QueuedFile &file, QByteArray &buffer, LineMatcher &matcher, LoaderProgress &progress);
    void reportProgress(LoaderProgress &progress);

    // Folders kept open for the files queued from them; declared before the
    // queue so that it outlives every handle the queue holds.
    std::atomic<int> openFolderHandles{0};
    WorkQueue<QueuedFolder> dirQueue;
    WorkQueue<QueuedFile> fileQueue;
    std::atomic<bool> abortFlag{false};
    std::atomic<bool> walkEnded{false};

    QThreadPool *pool;
    int maxThreads;
    // The tasks of the current search; replaced only while the pool is idle.
    std::unique_ptr<ThreadPoolTask> walkTask;
    std::unique_ptr<ThreadPoolTask> subWalkTask;
    std::unique_ptr<ThreadPoolTask> loadTask;
    VisitedFolders visitedFolders;

    // The parameters of the current search: written by `scan` before the
    // tasks start, then only read.
    QStringList pathlist;
    QString mask;
    QString keyword1;
    QString keyword2;
    QString keyword3;
    int plusline = 0;
    bool regexpMode = false;
    bool wordMode = false;
    Qt::CaseSensitivity caseSensitivity = Qt::CaseSensitive;
    bool fnameflg = false;
    bool subdir = false;
    bool linecount = false;
    int tabWidth = 4;
    QStringList excludedFolders;
    QStringList excludedFiles;
    DetectionSettings detection;
    qint64 maxFileSize = kMaxTextFileSize;
};
