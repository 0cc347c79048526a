#pragma once

#include "ContentDigest.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

struct SearchOptions;

/// What a search of one folder found besides its result lines.
struct FolderSearchSummary
{
    int listedFiles = 0;    // file lines in the result
    QStringList readErrors; // the files and folders it could not search, in arrival order
    QVector<FileContent> hitFileContents; // what each file with hits held when it was read
};

/// Runs the window's search of `folder` (with its subfolders when `subdirs`)
/// to its end, handing its result lines to `takeLines` as they come, a batch
/// at a time and in order. A progress line on a terminal says how far it is.
FolderSearchSummary searchFolder(const QString &folder, bool subdirs, const SearchOptions &options,
                                 const std::function<void(const QStringList &)> &takeLines);
