#pragma once

#include "ContentDigest.h"
#include "PackedLines.h"

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QStringList>

#include <atomic>

class QThread;
class TextGrepCore;
struct SearchOptions;

/// Runs one search for the window: lives in a thread of its own, drives a
/// `TextGrepCore` in a second thread and collects what it reports into locked
/// lists that the window drains from the GUI thread.
///
/// The collecting slots run directly in the core's pool threads, each under
/// the lock of what it changes; `finished` comes from the relay's thread after
/// the last result is in. Every accessor may be called from any thread while
/// the search runs. The relay's thread must be stopped before it is deleted.
class SignalSpool : public QObject
{
    Q_OBJECT
public:
    SignalSpool();
    /// Stops the core and its thread if the search still runs.
    ~SignalSpool() override;

    int fileAllCount() const { return fileAllTotal.load(); }
    int fileCount() const { return fileTotal.load(); }
    int loadCount() const { return loadTotal.load(); }
    /// Files matched. Loaders report every so many files, so while the search
    /// runs this may lag behind the lines already queued.
    int srchCount() const { return srchTotal.load(); }
    int hitLineCount() const;
    /// File lines put in the result so far.
    int resultFileCount() const;
    /// Result lines not yet taken.
    int pendingLineCount() const;
    QString currentFile() const;
    /// Moves the oldest result lines, at most `maximum` of them (all when
    /// `maximum` < 1), to the end of `target`; returns how many.
    int takeResultLines(QStringList &target, int maximum);
    /// Like `takeResultLines`, but appends the lines to `target` in UTF-8,
    /// each ended by a line feed.
    int takeResultLinesUtf8(QByteArray &target, int maximum);
    /// Appends every error message so far to `target`; returns how many.
    int copyErrors(QStringList &target) const;
    /// Appends every warning so far to `target`; returns how many.
    int copyWarnings(QStringList &target) const;
    /// The path of every file with hits so far, in report order.
    QStringList hitFiles() const;
    /// Every file listed so far, with hits or without, and what it held, in report order.
    QVector<FileContent> listedFileContents() const;
    /// Thread id → the latest count that worker reported.
    QMap<int, int> threadCounts() const;
    /// Asks the search to stop; it then ends with `finished(true)`. An abort
    /// given before `scan` stops that search as soon as it starts; after the
    /// end it does nothing.
    void abortSearch();

signals:
    /// Once per search, after the last result; true when it was aborted.
    void finished(bool aborted);
    void linecntAt(const QString &filename, int linecnt);
    void lcntFinished(bool aborted);

public slots:
    /// Starts the search; must run in the relay's thread (invoke it queued).
    /// The parameters go to `TextGrepCore::scan` unchanged. One search per relay.
    void scan(const QStringList &pathlist, const QString &mask, const QString &keyword1,
              const QString &keyword2, const QString &keyword3, int plusline, int flg,
              bool fnameflg, bool subdir, bool linecount, const SearchOptions &options);

private slots:
    void onWarningMsg(const QString &errmsg);
    void onErrorMsg(const QString &errmsg);
    void slotThreadCount(int threadid, int cnt);
    void onfinished(bool sw);
    void showSearchResultList(const QString &filename, QStringList *list, ContentDigest content);
    void onFileAllCount(int cnt);
    void onFileCount();
    void onLoadCount(int cnt);
    void onSrchCount(int cnt);
    void progressFileReport(const QString &filename);
    void showSearchResultFile(const QString &filename, ContentDigest content);

private:
    void clearCollected();
    void connectCore(TextGrepCore *newCore);
    void stopCore();

    // The core and its thread; the core pointer is read, used and cleared
    // under coreMutex so that an abort never reaches a deleted core.
    TextGrepCore *core = nullptr;
    QThread *coreThread = nullptr;
    mutable QMutex coreMutex;

    std::atomic<bool> abortWanted{false};
    std::atomic<int> fileAllTotal{0};
    std::atomic<int> fileTotal{0};
    std::atomic<int> loadTotal{0};
    std::atomic<int> srchTotal{0};

    mutable QMutex resultMutex; // resultLines, hitLines, hitFileList, withoutHitsList; before countMutex
    PackedLines resultLines;
    int hitLines = 0;
    QVector<FileContent> hitFileList;
    QVector<FileContent> withoutHitsList; // the files listed without hits

    mutable QMutex countMutex;
    int resultFiles = 0;

    mutable QMutex currentFileMutex;
    QString currentFilePath;

    mutable QMutex errorMutex;
    QStringList errorList;

    mutable QMutex warningMutex;
    QStringList warningList;

    mutable QMutex threadMutex;
    QMap<int, int> threadTable;
};
