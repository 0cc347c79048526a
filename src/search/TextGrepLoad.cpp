#include "TextGrepCore.h"

#include "FileLoader.h"
#include "LineMatcher.h"
#include "Platform.h"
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

void TextGrepCore::doLoadFile()
{
    LineMatcher matcher(keyword1, regexpMode, wordMode, caseSensitivity, tabWidth);
    QByteArray buffer;
    LoaderProgress progress;
    std::vector<QueuedFile> batch;
    for (int taken = 1; !isAborted() && fileQueue.takeSome(batch, kFilesPerBatch); ++taken) {
        for (const QueuedFile &file : batch) {
            if (isAborted())
                break;
            loadFile(file, buffer, matcher, progress);
            if (buffer.capacity() > kKeptBufferSize)
                buffer = QByteArray();
        }
        batch.clear(); // lets go of the folders
        fileQueue.finishEntry();
        if (taken % kBatchesPerReport != 0)
            continue;
        reportProgress(progress);
        // Once the walk is over its threads are free: loaders take them.
        if (walkEnded.load(std::memory_order_relaxed) && !linecount) {
            loadTask->setRepeat(true);
            loadTask->spread();
        }
    }
    reportProgress(progress);
}

void TextGrepCore::reportProgress(LoaderProgress &progress)
{
    if (progress.loaded > 0)
        emit progressLoadCount(progress.loaded);
    if (progress.searched > 0) {
        emit ThreadCount(platform::currentThreadNumber(), progress.searchedTotal);
        emit progressSrchCount(progress.searched);
        emit progressFileReport(progress.latestFile);
    }
    progress.loaded = 0;
    progress.searched = 0;
}

void TextGrepCore::loadFile(const QueuedFile &file, QByteArray &buffer, LineMatcher &matcher, LoaderProgress &progress)
{
    ++progress.loaded;
    const QString &path = file.path;
    platform::ReadOnlyFile opened(file.folder.get(), file.name, path);
    int codeSet = kDefaultCodeSet;
    int lineBreak = CRLF;
    switch (readFileBytes(opened, buffer, codeSet, lineBreak, detection, maxFileSize)) {
    case ReadStatus::Binary:
        emit ErrorMsg(QStringLiteral("Error Binary File:") + path);
        return;
    case ReadStatus::TooLarge:
        emit ErrorMsg(QStringLiteral("Error File Size:") + path);
        return;
    case ReadStatus::Unreadable:
        emit ErrorMsg(QStringLiteral("Error File Open:") + path);
        return;
    case ReadStatus::Loaded:
        break;
    }

    if (linecount) {
        emit linecntAt(path, decodeText(buffer, codeSet, lineBreak).count(QLatin1Char('\n')) + 1);
        return;
    }
    ++progress.searched;
    ++progress.searchedTotal;
    progress.latestFile = path;
    QStringList hits = matcher.matchBytes(buffer, codeSet, lineBreak);
    if (hits.isEmpty()) {
        if (fnameflg)
            emit foundAtFile(path);
        return;
    }
    emit foundAtList(path, new QStringList(std::move(hits)));
}
