#pragma once

#include "ContentDigest.h"
#include "DetectionSettings.h"

#include <QString>
#include <QStringList>

class LineMatcher;
class QByteArray;
struct QueuedFile;
struct SearchPipeline;
class ThreadPoolTask;

/// What the scan of one search looks for in each file.
struct ScanOptions
{
    /// A QRegExp expression in regular-expression mode, else plain text.
    QString keyword;
    bool regexpMode = false;
    bool wordMode = false;
    Qt::CaseSensitivity caseSensitivity = Qt::CaseSensitive;
    int tabWidth = 4;
    /// How each file's encoding is detected.
    DetectionSettings detection;
    /// The largest file scanned, in bytes.
    qint64 maxFileSize = kMaxTextFileSize;
    /// Report files without any hit too.
    bool fnameflg = false;
    /// Count each file's lines instead of matching.
    bool linecount = false;
};

/// The scan: takes files from the file queue, loads and decodes each one and
/// finds its hit lines, or counts its lines. One scanner serves every thread
/// that loads.
class FileScanner
{
public:
    /// What the scan tells, in the thread that loads.
    class Report
    {
    public:
        /// `count` more files taken from the queue.
        virtual void filesTaken(int count) = 0;
        /// `count` more files matched; `total` by the calling thread since it
        /// began loading, `latestFile` the last of them.
        virtual void filesMatched(int count, int total, const QString &latestFile) = 0;
        /// The hit lines of the file at `path`, formatted for the result,
        /// and what the file held when they were found.
        virtual void hitsFound(const QString &path, QStringList lines, ContentDigest content) = 0;
        /// A file without any hit, and what it held; only when such files are wanted.
        virtual void fileWithoutHits(const QString &path, ContentDigest content) = 0;
        /// The line count of the file at `path`, in line-count mode.
        virtual void linesCounted(const QString &path, int lines) = 0;
        /// A file that cannot be searched, with the reason.
        virtual void scanError(const QString &message) = 0;

    protected:
        ~Report() = default;
    };

    FileScanner(SearchPipeline &pipeline, Report &report, ScanOptions options);

    /// Scans queued files until the file queue closes or the search is
    /// aborted; run by each pool thread of `task`. Once the walk has ended
    /// the task spreads over the threads it freed, except in line-count mode,
    /// which keeps to one loader.
    void run(ThreadPoolTask &task);

private:
    struct Progress;

    void scanFile(const QueuedFile &file, QByteArray &buffer, LineMatcher &matcher, Progress &progress);
    void reportProgress(Progress &progress);

    SearchPipeline &pipeline;
    Report &report;
    const ScanOptions options;
};
