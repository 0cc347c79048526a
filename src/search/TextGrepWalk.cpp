#include "TextGrepCore.h"

#include "EntryName.h"
#include "FileMask.h"
#include "Platform.h"

#include <QFileInfo>
#include <QSettings>

namespace {

// Abort is tested once per so many entries of a folder or a list; the walk of
// a folder reports its current entry as often.
constexpr int kAbortCheckInterval = 100;

// At most so many folders are kept open for the files queued from them, far
// below the usual limit of 1024 open files; beyond it files are queued by
// path alone.
constexpr int kMaxOpenFolderHandles = 256;

const QString kExcludedFolderWarning = QStringLiteral("Warning exclution folder:");
const QString kExcludedFileWarning = QStringLiteral("Warning exclution file:");
const QString kNameError = QStringLiteral("Error File Name:");
const QString kFolderError = QStringLiteral("Error Folder Open:");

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

void TextGrepCore::doWalkDirs()
{
    if (pathlist.value(0).startsWith(QLatin1Char('@')))
        seedFromList();
    else
        seedStartPaths();
    waitForCompletion();
    endWorkers();
}

void TextGrepCore::seedStartPaths()
{
    for (const QString &path : qAsConst(pathlist)) {
        if (path.isEmpty())
            continue;
        emit progressFileCount();
        platform::yieldProcessor();
        if (isAborted())
            return;
        queueFolder(startFolder(path), mask, path);
    }
}

void TextGrepCore::seedFromList()
{
    QString listFile = pathlist.first().mid(1);
    // The window ends every search path with "/"; a list file has none.
    while (listFile.endsWith(QLatin1Char('/')))
        listFile.chop(1);
    const QStringList entries = QSettings(listFile, QSettings::IniFormat).value(QStringLiteral("files")).toStringList();
    emit progressFileAllCount(entries.size());

    // File entries are tested against the mask of the latest folder entry;
    // before the first one nothing passes.
    FileMask listMask;
    QString currentMask;
    for (int i = 0; i < entries.size(); ++i) {
        emit progressFileCount();
        platform::yieldProcessor();
        if (i % kAbortCheckInterval == 0 && isAborted())
            return;
        const QString &entry = entries.at(i);
        if (!entry.contains(QLatin1Char('*'))) {
            const QString name = fileNameOf(entry);
            if (isExcludedFile(name, excludedFiles)) {
                emit WarningMsg(kExcludedFileWarning + name);
            } else if (listMask.matchesMask(name)) {
                if (isListableText(entry)) {
                    emit progressFileReport(entry);
                    fileQueue.append({entry, nullptr, QString()});
                    emit progressLoadCount(1);
                } else {
                    emit ErrorMsg(kNameError + escapedText(entry));
                }
            }
        } else if (subdir) {
            QString folder;
            splitFolderMask(entry, folder, currentMask);
            listMask.buildMaskPatterns(currentMask);
            if (isListableText(folder))
                queueFolder(folder, currentMask, folder);
            else
                emit ErrorMsg(kNameError + escapedText(folder));
        }
    }
}

// `shownPath` is the text compared with the exclusions and named in the warning.
void TextGrepCore::queueFolder(const QString &path, const QString &folderMask, const QString &shownPath)
{
    if (isExcludedFolder(shownPath, excludedFolders))
        emit WarningMsg(kExcludedFolderWarning + shownPath);
    else
        dirQueue.append({path, folderMask});
}

/// What a walker keeps from folder to folder: its own filter, rebuilt when a
/// folder brings another mask (an empty filter and an empty mask both let
/// nothing pass), and the count of entries it has listed.
struct WalkerState
{
    FileMask fileMask;
    QString builtMask;
    int listedEntries = 0;
};

void TextGrepCore::doWalkSubDirs()
{
    WalkerState walker;
    QueuedFolder folder;
    while (!isAborted() && dirQueue.take(folder)) {
        walkQueuedFolder(folder, walker);
        dirQueue.finishEntry();
    }
}

// A folder queued while no walker is busy or waiting would stay in the queue
// for good, and the search would never end: a pool that cannot run a walker
// next to the loader and the task watching for the end leaves none. That task
// walks such folders itself.
void TextGrepCore::walkUnattendedFolders()
{
    WalkerState walker;
    QueuedFolder folder;
    while (!isAborted() && dirQueue.takeUnattended(folder)) {
        walkQueuedFolder(folder, walker);
        dirQueue.finishEntry();
    }
}

void TextGrepCore::walkQueuedFolder(const QueuedFolder &folder, WalkerState &walker)
{
    if (folder.mask != walker.builtMask) {
        walker.fileMask.buildMaskPatterns(folder.mask);
        walker.builtMask = folder.mask;
    }
    walkFolder(folder, walker.fileMask, walker.listedEntries);
}

void TextGrepCore::walkFolder(const QueuedFolder &folder, const FileMask &fileMask, int &listedEntries)
{
    if (folder.path.isEmpty())
        return;
    platform::yieldProcessor();
    if (isAborted())
        return;
    // A folder that cannot be read is named, so that its posts are not missed
    // unnoticed; the rest of the walk goes on.
    platform::OpenFolder open(folder.path);
    if (!open.isOpen()) {
        emit ErrorMsg(kFolderError + escapedText(folder.path));
        return;
    }
    if (!visitedFolders.enter(open.id()))
        return;

    // Taken before the listing, which uses up the open folder.
    const std::shared_ptr<const platform::FolderHandle> handle = keepOpen(open);
    QVector<platform::FolderEntry> entries;
    if (!open.listEntries(abortFlag, entries))
        emit ErrorMsg(kFolderError + escapedText(folder.path));
    listedEntries += entries.size();
    emit ThreadCount(platform::currentThreadNumber(), listedEntries);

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
            fileQueue.appendAll(files);
            emit progressFileReport(path);
            platform::yieldProcessor();
            if (isAborted())
                return;
        }
        if (entry.kind == platform::EntryKind::File) {
            if (isExcludedFile(entry.name, excludedFiles)) {
                emit WarningMsg(kExcludedFileWarning + entry.name);
            } else if (fileMask.matchesMask(entry.name)) {
                if (isListableName(entry)) {
                    files.push_back({path, handle, entry.name});
                } else {
                    emit ErrorMsg(kNameError + escapedText(folder.path) + escapedName(entry));
                }
            }
        } else if (entry.kind == platform::EntryKind::Folder && entry.name != QLatin1String(".")
                   && entry.name != QLatin1String("..")) {
            // A folder whose name cannot be listed is not entered: nothing in
            // it could be listed either.
            if (isExcludedFolder(entry.name, excludedFolders))
                emit WarningMsg(kExcludedFolderWarning + path + QLatin1Char('/'));
            else if (!isListableName(entry))
                emit ErrorMsg(kNameError + escapedText(folder.path) + escapedName(entry) + QLatin1Char('/'));
            else
                dirQueue.append({path + QLatin1Char('/'), folder.mask});
        }
        // Anything else (a pipe, a socket, a dangling link) holds no text.
    }
    fileQueue.appendAll(files);
}

std::shared_ptr<const platform::FolderHandle> TextGrepCore::keepOpen(const platform::OpenFolder &folder)
{
    if (openFolderHandles.fetch_add(1) >= kMaxOpenFolderHandles) {
        openFolderHandles.fetch_sub(1);
        return nullptr;
    }
    const int fd = folder.duplicateDescriptor();
    if (fd < 0) {
        openFolderHandles.fetch_sub(1);
        return nullptr;
    }
    std::atomic<int> *count = &openFolderHandles;
    return std::shared_ptr<const platform::FolderHandle>(new platform::FolderHandle(fd),
                                                         [count](const platform::FolderHandle *handle) {
                                                             delete handle;
                                                             count->fetch_sub(1);
                                                         });
}
