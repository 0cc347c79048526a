#pragma once

#include "WorkQueue.h"

#include <QString>

#include <atomic>
#include <memory>

namespace platform {
class FolderHandle;
}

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

/// All that the walk and the scan of one search share: the queues between
/// them and two flags. Each stage gets it by reference and knows nothing else
/// of the other.
struct SearchPipeline
{
    bool isAborted() const { return abortFlag.load(std::memory_order_relaxed); }

    /// Sets the abort flag and closes both queues, so that the workers finish
    /// the entry in hand and take no more.
    void abort()
    {
        if (abortFlag.exchange(true))
            return;
        dirQueue.close();
        fileQueue.close();
    }

    /// Empties and reopens both queues for a new search; only while no stage
    /// runs. The abort flag is left as it is.
    void reset()
    {
        dirQueue.reset();
        fileQueue.reset();
        walkEnded.store(false);
    }

    // Folders kept open for the files queued from them; declared before the
    // queues so that it outlives every handle they hold.
    std::atomic<int> openFolderHandles{0};
    WorkQueue<QueuedFolder> dirQueue;
    WorkQueue<QueuedFile> fileQueue;
    std::atomic<bool> abortFlag{false};
    // Set once no folder is left to walk and none can be queued any more.
    std::atomic<bool> walkEnded{false};
};
