#pragma once

#include "Platform.h"

#include <QMutex>
#include <QSet>

/// The folders one search has entered, by their identity on disk, so that a
/// link back to an ancestor (or two links to one folder) is walked only once.
class VisitedFolders
{
public:
    /// True the first time the folder at `path` is entered in this search; also
    /// true when its identity cannot be read (its listing will then fail).
    bool enter(const QString &path);
    void clear();

private:
    QMutex mutex;
    QSet<platform::FolderId> entered;
};
