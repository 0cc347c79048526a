#pragma once

#include "FileScanner.h"
#include "FolderWalker.h"
#include "SearchPipeline.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QThreadPool;
class ThreadPoolTask;
struct SearchOptions;

/// The search engine: walks folders, loads every file that passes the mask and
/// reports the lines that match, all on a thread pool of its own.
///
/// Three tasks share the work: one seeds the folders and then waits for the
/// end of the search, walkers list folders (FolderWalker), loaders decode and
/// match files (FileScanner). The two stages share only a SearchPipeline; the
/// core turns what they report into its signals, in the reporting thread, so
/// every signal is emitted from a pool thread. `scan` must run in the core's
/// own thread; `abort` may be called from any thread.
class TextGrepCore : public QObject, private FolderWalker::Report, private FileScanner::Report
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
    /// A searched file without any hit (only when file names are wanted),
    /// and what it held.
    void foundAtFile(const QString &filename, ContentDigest content);
    /// The hit lines of one file and what the file held; the receiver owns
    /// and frees `list`.
    void foundAtList(const QString &filename, QStringList *list, ContentDigest content);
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
    /// Starts a search over `pathlist` (folders, or files searched alone when
    /// named without a trailing "/"; or, when the first path starts with "@",
    /// an INI file listing files and folders). Files pass `mask`;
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
    void startTask(std::unique_ptr<ThreadPoolTask> &task, bool repeat, void (TextGrepCore::*slot)());

    // The end of a search.
    void waitForCompletion();
    void endWorkers();

    // What the walk reports, emitted as the signals.
    void listRead(int entries) override;
    void startEntryHandled() override;
    void walkReached(const QString &path) override;
    void listedFileQueued() override;
    void entriesListed(int entries) override;
    void walkError(const QString &message) override;
    void walkWarning(const QString &message) override;

    // What the scan reports, emitted as the signals.
    void filesTaken(int count) override;
    void filesMatched(int count, int total, const QString &latestFile) override;
    void hitsFound(const QString &path, QStringList lines, ContentDigest content) override;
    void fileWithoutHits(const QString &path, ContentDigest content) override;
    void linesCounted(const QString &path, int lines) override;
    void scanError(const QString &message) override;

    SearchPipeline pipeline;
    QThreadPool *pool;
    int maxThreads;
    // The stages and tasks of the current search; replaced only while the
    // pool is idle.
    std::unique_ptr<FolderWalker> walker;
    std::unique_ptr<FileScanner> scanner;
    std::unique_ptr<ThreadPoolTask> walkTask;
    std::unique_ptr<ThreadPoolTask> subWalkTask;
    std::unique_ptr<ThreadPoolTask> loadTask;

    // The parameters of the current search that the stages do not take:
    // written by `scan` before the tasks start, then only read.
    QString keyword2;
    QString keyword3;
    int plusline = 0;
    bool linecount = false;
};
