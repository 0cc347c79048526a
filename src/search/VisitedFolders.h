#pragma once

#include "Platform.h"

#include <QMutex>
#include <QSet>

/// The folders one search has entered, by their identity on disk, so that a
/// link back to an ancestor (or two links to one folder) is walked only once.
class VisitedFolders
{
public:
    /// True the first time the folder `id` is entered in this search.
    bool enter(const platform::FolderId &id);

private:
    QMutex mutex;
    QSet<platform::FolderId> entered;
};
