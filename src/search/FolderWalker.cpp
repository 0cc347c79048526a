#include "FolderWalker.h"

#include "EntryName.h"
#include "FileMask.h"
#include "NonPostFolders.h"
#include "Platform.h"
#include "SearchMessages.h"
#include "SearchPipeline.h"

#include <QFileInfo>
#include <QSettings>

namespace {

// Abort is tested once per so many entries of a folder or a list; the walk of
// a folder reports its current entry as often.
constexpr int kAbortCheckInterval = 100;

// The hidden folder beside the posts where the park keeps their backups and
// journal for a site generator: old versions of posts, never searched.
const QLatin1String kBackupDotFolder(".postpark");

// Start folders are walked as absolute paths ending in "/", so that every
// path built from them is absolute too.
QString startFolder(const QString &path)
{
    QString folder = QFileInfo(path).isAbsolute() ? path : QFileInfo(path).absoluteFilePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString fileNameOf(const QString &path)
{
    const int separator = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(separator + 1);
}

} // namespace

FolderWalker::FolderWalker(SearchPipeline &pipeline, Report &report, WalkOptions options)
    : pipeline(pipeline)
    , report(report)
    , options(std::move(options))
{
}

void FolderWalker::seed()
{
    if (options.startPaths.value(0).startsWith(QLatin1Char('@')))
        seedFromList();
    else
        seedStartPaths();
}

void FolderWalker::seedStartPaths()
{
    for (const QString &path : options.startPaths) {
        if (path.isEmpty())
            continue;
        report.startEntryHandled();
        platform::yieldProcessor();
        if (pipeline.isAborted())
            return;
        // A start path that names a file, without the "/" the window ends
        // every folder with, is searched alone: its folder is not listed.
        const QFileInfo start(path);
        if (!path.endsWith(QLatin1Char('/')) && start.isFile())
            queueNamedFile(start.absoluteFilePath(), FileMask(options.mask));
        else
            queueFolder(startFolder(path), options.mask, path);
    }
}

void FolderWalker::seedFromList()
{
    QString listFile = options.startPaths.first().mid(1);
    // The window ends every search path with "/"; a list file has none.
    while (listFile.endsWith(QLatin1Char('/')))
        listFile.chop(1);
    const QStringList entries = QSettings(listFile, QSettings::IniFormat).value(QStringLiteral("files")).toStringList();
    report.listRead(entries.size());

    // File entries are tested against the mask of the latest folder entry;
    // before the first one nothing passes.
    FileMask listMask;
    QString currentMask;
    for (int i = 0; i < entries.size(); ++i) {
        report.startEntryHandled();
        platform::yieldProcessor();
        if (i % kAbortCheckInterval == 0 && pipeline.isAborted())
            return;
        const QString &entry = entries.at(i);
        if (!entry.contains(QLatin1Char('*'))) {
            if (queueNamedFile(entry, listMask))
                report.listedFileQueued();
        } else if (options.subdir) {
            QString folder;
            splitFolderMask(entry, folder, currentMask);
            listMask.buildMaskPatterns(currentMask);
            if (isListableText(folder))
                queueFolder(folder, currentMask, folder);
            else
                report.walkError(kFileNameError + escapedText(folder));
        }
    }
}

bool FolderWalker::queueNamedFile(const QString &path, const FileMask &mask)
{
    const QString name = fileNameOf(path);
    if (isExcludedFile(name, options.excludedFiles)) {
        report.walkWarning(kExcludedFileWarning + name);
        return false;
    }
    if (!mask.matchesMask(name))
        return false;
    if (!isListableText(path)) {
        report.walkError(kFileNameError + escapedText(path));
        return false;
    }
    report.walkReached(path);
    pipeline.fileQueue.append({path, nullptr, QString()});
    return true;
}

// `shownPath` is the text compared with the exclusions and named in the warning.
void FolderWalker::queueFolder(const QString &path, const QString &folderMask, const QString &shownPath)
{
    if (isExcludedFolder(shownPath, options.excludedFolders))
        report.walkWarning(kExcludedFolderWarning + shownPath);
    else
        pipeline.dirQueue.append({path, folderMask});
}

/// What a walking thread keeps from folder to folder: its own filter, rebuilt
/// when a folder brings another mask (an empty filter and an empty mask both
/// let nothing pass), and the count of entries it has listed.
struct FolderWalker::ThreadState
{
    FileMask fileMask;
    QString builtMask;
    int listedEntries = 0;
};

void FolderWalker::walkQueuedFolders()
{
    ThreadState state;
    QueuedFolder folder;
    while (!pipeline.isAborted() && pipeline.dirQueue.take(folder)) {
        walkQueuedFolder(folder, state);
        pipeline.dirQueue.finishEntry();
    }
}

// A folder queued while no walker is busy or waiting would stay in the queue
// for good, and the search would never end: a pool that cannot run a walker
// next to the loader and the task watching for the end leaves none. That task
// walks such folders itself.
void FolderWalker::walkUnattendedFolders()
{
    ThreadState state;
    QueuedFolder folder;
    while (!pipeline.isAborted() && pipeline.dirQueue.takeUnattended(folder)) {
        walkQueuedFolder(folder, state);
        pipeline.dirQueue.finishEntry();
    }
}

void FolderWalker::walkQueuedFolder(const QueuedFolder &folder, ThreadState &state)
{
    if (folder.mask != state.builtMask) {
        state.fileMask.buildMaskPatterns(folder.mask);
        state.builtMask = folder.mask;
    }
    walkFolder(folder, state.fileMask, state.listedEntries);
}

void FolderWalker::walkFolder(const QueuedFolder &folder, const FileMask &fileMask, int &listedEntries)
{
    if (folder.path.isEmpty())
        return;
    platform::yieldProcessor();
    if (pipeline.isAborted())
        return;
    // A folder that cannot be read is named, so that its posts are not missed
    // unnoticed; the rest of the walk goes on.
    platform::OpenFolder open(folder.path);
    if (!open.isOpen()) {
        report.walkError(kFolderOpenError + escapedText(folder.path));
        return;
    }
    if (!visitedFolders.enter(open.id()))
        return;

    // Taken before the listing, which uses up the open folder.
    const std::shared_ptr<const platform::FolderHandle> handle = keepOpen(open);
    QVector<platform::FolderEntry> entries;
    if (!open.listEntries(pipeline.abortFlag, entries))
        report.walkError(kFolderOpenError + escapedText(folder.path));
    listedEntries += entries.size();
    report.entriesListed(listedEntries);

    // Files are queued in batches, once per so many entries and at the end,
    // so that the loaders' lock is taken once per batch instead of per file.
    std::vector<QueuedFile> files;
    for (int i = 0; i < entries.size(); ++i) {
        const platform::FolderEntry &entry = entries.at(i);
        const QString path = folder.path + entry.name;
        // The entry in hand is the current file of the progress report; it is
        // told once per so many entries, like the other workers do, for each
        // report locks what the loaders and the window's drain share.
        if (i % kAbortCheckInterval == 0) {
            pipeline.fileQueue.appendAll(files);
            report.walkReached(path);
            platform::yieldProcessor();
            if (pipeline.isAborted())
                return;
        }
        // A link is passed over, as grep -r does: the post is listed where it lies.
        if (entry.isLink && !options.followLinks)
            continue;
        if (entry.kind == platform::EntryKind::File) {
            if (isExcludedFile(entry.name, options.excludedFiles)) {
                report.walkWarning(kExcludedFileWarning + entry.name);
            } else if (fileMask.matchesMask(entry.name)) {
                if (isListableName(entry)) {
                    files.push_back({path, handle, entry.name});
                } else {
                    report.walkError(kFileNameError + escapedText(folder.path) + escapedName(entry));
                }
            }
        } else if (options.subdir && entry.kind == platform::EntryKind::Folder && entry.name != QLatin1String(".")
                   && entry.name != QLatin1String("..") && entry.name != kBackupDotFolder) {
            // A folder whose name cannot be listed is not entered: nothing in
            // it could be listed either.
            if (isExcludedFolder(entry.name, options.excludedFolders))
                report.walkWarning(kExcludedFolderWarning + path + QLatin1Char('/'));
            else if (options.skipFoldersWithoutPosts && holdsNoPosts(folder.path, entry.name))
                report.walkWarning(kNoPostFolderWarning + path + QLatin1Char('/'));
            else if (!isListableName(entry))
                report.walkError(kFileNameError + escapedText(folder.path) + escapedName(entry) + QLatin1Char('/'));
            else
                pipeline.dirQueue.append({path + QLatin1Char('/'), folder.mask});
        }
        // Anything else (a pipe, a socket, a dangling link) holds no text.
    }
    pipeline.fileQueue.appendAll(files);
}

std::shared_ptr<const platform::FolderHandle> FolderWalker::keepOpen(const platform::OpenFolder &folder)
{
    std::atomic<int> *count = &pipeline.openFolderHandles;
    if (count->fetch_add(1) >= kMaxOpenFolderHandles) {
        count->fetch_sub(1);
        return nullptr;
    }
    const int fd = folder.duplicateDescriptor();
    if (fd < 0) {
        count->fetch_sub(1);
        return nullptr;
    }
    return std::shared_ptr<const platform::FolderHandle>(new platform::FolderHandle(fd),
                                                         [count](const platform::FolderHandle *handle) {
                                                             delete handle;
                                                             count->fetch_sub(1);
                                                         });
}
