#include "FileScanner.h"

#include "FileLoader.h"
#include "LineMatcher.h"
#include "Platform.h"
#include "SearchMessages.h"
#include "SearchPipeline.h"
#include "ThreadPoolTask.h"

namespace {

// A loader takes files from the queue a few at a time: each take locks what
// the walkers and the other loaders share, and waiting on a lock another
// thread holds costs a switch to it and back.
constexpr int kFilesPerBatch = 8;

// A loader reports its progress, and looks for threads the walk has freed,
// once per so many batches and when it ends: each report takes locks that the
// other workers and the window's drain share, and each look locks the pool.
// It does not yield between files: the pool's threads run below the
// desktop's priority already, and a yield costs a system call and, with
// another thread of the search ready, a switch to it and back.
constexpr int kBatchesPerReport = 4;

// A loader keeps its read buffer between files unless a large file has grown
// it beyond this.
constexpr int kKeptBufferSize = 1 << 20;

} // namespace

/// What a loading thread has done since it last reported its progress.
struct FileScanner::Progress
{
    int loaded = 0;        // files taken
    int searched = 0;      // files matched
    int searchedTotal = 0; // files matched since the thread began loading
    QString latestFile;    // the latest file matched
};

FileScanner::FileScanner(SearchPipeline &pipeline, Report &report, ScanOptions options)
    : pipeline(pipeline)
    , report(report)
    , options(std::move(options))
{
}

void FileScanner::run(ThreadPoolTask &task)
{
    LineMatcher matcher(options.keyword, options.regexpMode, options.wordMode, options.caseSensitivity,
                        options.tabWidth);
    QByteArray buffer;
    Progress progress;
    std::vector<QueuedFile> batch;
    for (int taken = 1; !pipeline.isAborted() && pipeline.fileQueue.takeSome(batch, kFilesPerBatch); ++taken) {
        for (const QueuedFile &file : batch) {
            if (pipeline.isAborted())
                break;
            scanFile(file, buffer, matcher, progress);
            if (buffer.capacity() > kKeptBufferSize)
                buffer = QByteArray();
        }
        batch.clear(); // lets go of the folders
        pipeline.fileQueue.finishEntry();
        if (taken % kBatchesPerReport != 0)
            continue;
        reportProgress(progress);
        // Once the walk is over its threads are free: loaders take them.
        if (pipeline.walkEnded.load(std::memory_order_relaxed) && !options.linecount) {
            task.setRepeat(true);
            task.spread();
        }
    }
    reportProgress(progress);
}

void FileScanner::reportProgress(Progress &progress)
{
    if (progress.loaded > 0)
        report.filesTaken(progress.loaded);
    if (progress.searched > 0)
        report.filesMatched(progress.searched, progress.searchedTotal, progress.latestFile);
    progress.loaded = 0;
    progress.searched = 0;
}

void FileScanner::scanFile(const QueuedFile &file, QByteArray &buffer, LineMatcher &matcher, Progress &progress)
{
    ++progress.loaded;
    const QString &path = file.path;
    platform::ReadOnlyFile opened(file.folder.get(), file.name, path);
    int codeSet = kDefaultCodeSet;
    int lineBreak = CRLF;
    switch (readFileBytes(opened, buffer, codeSet, lineBreak, options.detection, options.maxFileSize)) {
    case ReadStatus::Binary:
        report.scanError(kBinaryFileError + path);
        return;
    case ReadStatus::TooLarge:
        report.scanError(kFileSizeError + path);
        return;
    case ReadStatus::Unreadable:
        report.scanError(kFileOpenError + path);
        return;
    case ReadStatus::Loaded:
        break;
    }

    if (options.linecount) {
        report.linesCounted(path, decodeText(buffer, codeSet, lineBreak).count(QLatin1Char('\n')) + 1);
        return;
    }
    ++progress.searched;
    ++progress.searchedTotal;
    progress.latestFile = path;
    QStringList hits = matcher.matchBytes(buffer, codeSet, lineBreak);
    if (hits.isEmpty()) {
        if (options.fnameflg)
            report.fileWithoutHits(path, ContentDigest::of(buffer));
        return;
    }
    // Taken here, of the bytes the hits come from: the draft records keep it
    // to know a post's start-up content again, as they do of a post listed
    // without hits.
    report.hitsFound(path, std::move(hits), ContentDigest::of(buffer));
}
