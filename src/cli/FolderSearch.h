#pragma once

#include <QString>
#include <QStringList>

#include <functional>

struct SearchOptions;

/// What a search of one folder found besides its result lines.
struct FolderSearchSummary
{
    int listedFiles = 0;    // file lines in the result
    QStringList readErrors; // the files and folders it could not search, in arrival order
};

/// Runs the window's search of `folder` (with its subfolders when `subdirs`)
/// to its end, handing its result lines to `takeLines` as they come, a batch
/// at a time and in order. A progress line on a terminal says how far it is.
FolderSearchSummary searchFolder(const QString &folder, bool subdirs, const SearchOptions &options,
                                 const std::function<void(const QStringList &)> &takeLines);
