#pragma once

#include "VisitedFolders.h"

#include <QString>
#include <QStringList>

#include <memory>

class FileMask;
struct QueuedFolder;
struct SearchPipeline;

namespace platform {
class FolderHandle;
class OpenFolder;
}

/// What the walk of one search covers and leaves out.
struct WalkOptions
{
    /// Folders, or files searched alone when named without a trailing "/";
    /// or, when the first starts with "@", an INI file listing files and
    /// folders.
    QStringList startPaths;
    QString mask;
    /// Whether the walk goes down into subfolders, and the folder entries of
    /// a list are walked.
    bool subdir = true;
    QStringList excludedFolders;
    QStringList excludedFiles;
    bool skipFoldersWithoutPosts = true; // see SearchOptions
    bool followLinks = false;            // see SearchOptions
};

/// The walk: turns the start paths into folders on the folder queue, and each
/// folder into its subfolders on the same queue and the files that pass the
/// mask on the file queue. One walker serves every thread that walks.
class FolderWalker
{
public:
    /// What the walk tells, in the thread that walks.
    class Report
    {
    public:
        /// The list file names `entries` entries.
        virtual void listRead(int entries) = 0;
        /// One start path or list entry is handled.
        virtual void startEntryHandled() = 0;
        /// The walk is at `path`.
        virtual void walkReached(const QString &path) = 0;
        /// A file named by the list is queued.
        virtual void listedFileQueued() = 0;
        /// The calling thread has listed `entries` folder entries since it
        /// began walking.
        virtual void entriesListed(int entries) = 0;
        /// A file or folder that cannot be walked, with the reason.
        virtual void walkError(const QString &message) = 0;
        /// A file or folder left out on purpose, with the reason.
        virtual void walkWarning(const QString &message) = 0;

    protected:
        ~Report() = default;
    };

    /// At most so many folders are kept open for the files queued from them,
    /// far below the usual limit of 1024 open files; beyond it files are
    /// queued by path alone.
    static constexpr int kMaxOpenFolderHandles = 256;

    FolderWalker(SearchPipeline &pipeline, Report &report, WalkOptions options);

    /// Queues the start folders, or in list mode the files and folders the
    /// list names.
    void seed();
    /// Walks queued folders until the folder queue closes or the search is
    /// aborted; run by each thread that walks.
    void walkQueuedFolders();
    /// Walks the folders that nobody else would ever take: those queued while
    /// no walker is busy or waiting, as when the pool has no thread for one.
    void walkUnattendedFolders();

private:
    struct ThreadState;

    void seedStartPaths();
    void seedFromList();
    void walkQueuedFolder(const QueuedFolder &folder, ThreadState &state);
    void walkFolder(const QueuedFolder &folder, const FileMask &fileMask, int &listedEntries);
    void queueFolder(const QString &path, const QString &mask, const QString &shownPath);
    /// Queues the file at `path`, named by a list or as a start path, when it
    /// passes the exclusions, `mask` and the name check; true when queued.
    bool queueNamedFile(const QString &path, const FileMask &mask);
    std::shared_ptr<const platform::FolderHandle> keepOpen(const platform::OpenFolder &folder);

    SearchPipeline &pipeline;
    Report &report;
    const WalkOptions options;
    VisitedFolders visitedFolders;
};
